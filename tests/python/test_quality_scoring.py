"""The scoring of bench/quality.py on a hand-made gold of a dozen forms,
whose indices were worked out by hand below."""

import gzip
import json
import lzma
import re
import shutil
import subprocess
import sys
from fractions import Fraction

import pytest
from conftest import REPO

sys.path.insert(0, str(REPO / "bench"))
import quality  # noqa: E402  (a script beside the benchmarks, not a package)

sys.path.remove(str(REPO / "bench"))

GOLD = {
    **dict.fromkeys(["kuća", "kuće", "kući", "kućom"], "kuća"),
    **dict.fromkeys(["grad", "grada", "gradovi"], "grad"),
    **dict.fromkeys(["gradić", "gradića"], "gradić"),
    **dict.fromkeys(["je", "su", "bio"], "biti"),
}
# kuća whole, grad and gradić merged into one stem, biti left apart.
STEMS = {
    **dict.fromkeys(["kuća", "kuće", "kući", "kućom"], "kuć"),
    **dict.fromkeys(["grad", "grada", "gradovi", "gradić", "gradića"], "grad"),
    "je": "je",
    "su": "su",
    "bio": "bio",
}


def f1(precision, recall):
    return 2 * precision * recall / (precision + recall)


def expect(scores, ui, oi, precision, recall):
    assert scores.ui == pytest.approx(float(ui))
    assert scores.oi == pytest.approx(float(oi))
    assert scores.precision == pytest.approx(float(precision))
    assert scores.recall == pytest.approx(float(recall))
    assert scores.f1 == pytest.approx(float(f1(precision, recall)) if precision + recall else 0.0)


def test_distinct_forms():
    # Pairs within a lemma: 6 (kuća) + 3 (grad) + 1 (gradić) + 3 (biti) = 13.
    # Of those, one stem: 6 + 3 + 1 + 0 = 10, so 3 are unachieved.
    # Pairs given one stem: 6 (kuć) + 10 (grad, five forms) = 16, so 6 are
    # wrong: grad's three forms with gradić's two.
    # All pairs: 12 * 11 / 2 = 66, of which 66 - 13 = 53 of different lemmas.
    expect(quality.score(STEMS, GOLD), Fraction(3, 13), Fraction(6, 53), Fraction(10, 16), Fraction(10, 13))


def test_weighted_by_frequency():
    weights = {"kuća": 2, "kuće": 1, "grad": 3, "gradić": 1, "je": 4, "su": 1}
    # Only forms that occur take part; a pair weighs the product.
    # Within a lemma: kuća-kuće 2, je-su 4: 6. One stem of those: kuća-kuće 2.
    # One stem: kuća-kuće 2, grad-gradić 3: 5, of which 3 wrong.
    # All pairs: (12 ** 2 - 32) / 2 = 56, of which 50 of different lemmas.
    scores = quality.score(STEMS, GOLD, weights)
    expect(scores, Fraction(4, 6), Fraction(3, 50), Fraction(2, 5), Fraction(2, 6))


def test_no_stemming_and_one_stem_for_all():
    expect(quality.score({form: form for form in GOLD}, GOLD), 1, 0, 1, 0)
    expect(quality.score(dict.fromkeys(GOLD, "x"), GOLD), 0, 1, Fraction(13, 66), 1)


def test_gold_typed_without_diacritics_drops_what_becomes_ambiguous():
    gold = {"kuća": "kuća", "kuca": "kucati", "kuće": "kuća", "đak": "đak", "grad": "grad"}
    stripped, ambiguous = quality.stripped_gold(gold)
    assert stripped == {"kuce": "kuća", "djak": "đak", "grad": "grad"}
    assert ambiguous == 1


@pytest.mark.parametrize(
    "form, reason",
    [
        ("kuća", None),
        ("gradovâ", "mark a long vowel (â), which running text does not write"),
        ("e-mail", "hold a mark that is not a letter (hyphen, apostrophe, dot)"),
        ("taxi", "hold q, w, x or y (foreign names and words)"),
        ("2d", "hold a digit"),
        ("müller", "hold another letter outside the Croatian alphabet"),
    ],
)
def test_what_is_left_out_of_the_gold(form, reason):
    assert quality.drop_reason(form) == reason


@pytest.mark.parametrize(
    "token, normalised",
    [("Kuća,", "kuća"), ("„Grad“", "grad"), ("(datoteke)", "datoteke"), ("e-mail.", "e-mail"), ("...", "")],
)
def test_running_text_tokens_are_matched_lower_cased_without_edge_punctuation(token, normalised):
    assert quality.normalise_token(token) == normalised


@pytest.mark.parametrize(
    "words, typed",
    [
        (["kuća", "Šuma", "đak", "ĐURO", "grad"], ["kuca", "Suma", "djak", "DjURO", "grad"]),
        (["čćšžđ", ""], ["ccszdj", ""]),
        ([], []),
    ],
)
def test_folding_types_every_word_in_ascii_as_the_gold_is_typed(words, typed):
    assert quality.fold_all(words) == typed
    assert [quality.strip_diacritics(word) for word in words] == typed


def test_mixed_spelling_holds_both_typings_but_no_ambiguous_one():
    gold = {"kuća": "kuća", "kuca": "kucati", "kuće": "kuća", "đak": "đak", "grad": "grad"}
    # kuca, the typing of kuća, is also kucati's own form: only the latter stays.
    assert quality.mixed_gold(gold) == {
        "kuća": "kuća",
        "kuca": "kucati",
        "kuće": "kuća",
        "kuce": "kuća",
        "đak": "đak",
        "djak": "đak",
        "grad": "grad",
    }


WEIGHTS = {"kuća": 2, "kuće": 1, "grad": 3, "gradić": 1, "je": 4, "su": 1}


def test_the_heaviest_lemma_is_found_and_left_out():
    # Weighted pairs of one lemma: kuća-kuće 2, je-su 4: biti holds 4 of 6.
    assert quality.heaviest_lemma(GOLD, WEIGHTS) == ("biti", pytest.approx(4 / 6))
    rest = quality.without_lemma(GOLD, "biti")
    assert set(rest.values()) == {"kuća", "grad", "gradić"}
    # Without je and su: weight 7, 17 pairs, 2 of one lemma (kuća-kuće, one
    # stem), 5 given one stem (kuća-kuće 2, grad-gradić 3): 3 wrong of 15.
    expect(quality.score(STEMS, rest, WEIGHTS), 0, Fraction(3, 15), Fraction(2, 5), 1)


def test_the_worst_merges_are_ranked_by_their_pairs():
    stems = {**STEMS, "kućom": "kućom"}  # kuća now split too
    wrong, missed = quality.worst_merges(stems, GOLD, None)
    assert wrong == [quality.Merge("grad", ("grad", "gradić"), 1.0)]
    # kuća: 6 pairs, 3 within kuć; biti: 3 pairs, none within a stem. Each
    # misses 3 of the 6 missed pairs; ties go by name.
    assert missed == [
        quality.Merge("biti", ("bio", "je", "su"), 0.5),
        quality.Merge("kuća", ("kuć", "kućom"), 0.5),
    ]
    # Weighted, only forms that occur count: je (4) before su (1), bio gone.
    wrong, missed = quality.worst_merges(stems, GOLD, WEIGHTS)
    assert wrong == [quality.Merge("grad", ("grad", "gradić"), 1.0)]
    assert missed == [quality.Merge("biti", ("je", "su"), 1.0)]


def test_wrong_merges_are_split_by_what_caused_them():
    gold = {"govoriti": "govoriti", "dogovoriti": "dogovoriti", "grad": "grad", "gradić": "gradić", "kuća": "kuća"}
    stems = {"govoriti": "govor", "dogovoriti": "govor", "grad": "gr", "gradić": "gr", "kuća": "kuć"}
    # Two wrong pairs: one through a cut in front, one on a short stem.
    assert quality.wrong_share(stems, gold, None, quality.cut_in_front) == 0.5
    assert quality.wrong_share(stems, gold, None, quality.short_stem) == 0.5
    # Weighted, govor's wrong pair weighs 3 and gr's 1.
    weights = {"govoriti": 3, "dogovoriti": 1, "grad": 1, "gradić": 1}
    assert quality.wrong_share(stems, gold, weights, quality.short_stem) == 0.25


@pytest.mark.parametrize(
    "form, stem, in_front",
    [("dogovoriti", "govor", True), ("ljudi", "čovjek", True), ("kuca", "kuć", False), ("velika", "velik", False)],
)
def test_a_cut_in_front_is_seen_through_respelled_diacritics(form, stem, in_front):
    assert quality.cut_in_front(form, stem) is in_front


# The search task on three documents. Relevance comes from the documents as
# written (kuca is kucati's own form); matching from the documents as typed.
SEARCH_GOLD = {"kuća": "kuća", "kuće": "kuća", "kuca": "kucati", "grad": "grad", "je": "biti"}
WRITTEN = [["kuća", "je"], ["kuće", "grad"], ["kuca", "grad"], ["grad", "je"], ["x"]]


def first_three(words):
    return [word[:3] for word in words]


def test_documents_and_relevance():
    tokens = [token for document in WRITTEN for token in document]
    assert quality.cut_documents(tokens, 2) == WRITTEN[:4]  # the lone rest is dropped
    relevant = quality.relevant_documents(WRITTEN, SEARCH_GOLD)
    assert relevant == {"kuća": {0, 1}, "biti": {0, 3}, "grad": {1, 2, 3}, "kucati": {2}}


def test_queries_are_distinct_gold_tokens_without_the_left_out_lemma():
    queries = quality.sample_queries(WRITTEN, SEARCH_GOLD, "biti", 10, seed=1)
    assert sorted(queries) == ["grad", "kuca", "kuća", "kuće"]  # not je (biti), not x (no lemma)
    assert quality.sample_queries(WRITTEN, SEARCH_GOLD, "biti", 10, seed=1) == queries
    assert len(set(quality.sample_queries(WRITTEN, SEARCH_GOLD, "biti", 2, seed=1)) & set(queries)) == 2


def test_half_the_documents_are_typed_in_ascii():
    typed = quality.typed_documents(WRITTEN, seed=3)
    assert typed["as written"] == WRITTEN
    assert typed["in ASCII"] == [["kuca", "je"], ["kuce", "grad"], ["kuca", "grad"], ["grad", "je"], ["x"]]
    half = typed["half in ASCII"]
    assert all(document in (WRITTEN[n], typed["in ASCII"][n]) for n, document in enumerate(half))
    assert sum(document is typed["in ASCII"][n] for n, document in enumerate(half)) == len(WRITTEN) // 2


@pytest.mark.parametrize(
    "documents, queries, lemmas, expected",
    [
        # kuće gives kuć: documents 0 and 1, both relevant; grad all three.
        ("as written", ["kuće", "grad"], ["kuća", "grad"], [(2, 0, 0), (3, 0, 0)]),
        # Typed in ASCII, the documents say kuc: kuće finds nothing, and its
        # ASCII typing finds document 2 (kuca, another lemma) too.
        ("in ASCII", ["kuće", "kuce"], ["kuća", "kuća"], [(0, 0, 2), (2, 1, 0)]),
        # A stem no document holds returns nothing.
        ("as written", ["zzz"], ["grad"], [(0, 0, 3)]),
    ],
)
def test_boolean_matching_counts(documents, queries, lemmas, expected):
    relevant = quality.relevant_documents(WRITTEN, SEARCH_GOLD)
    typed = quality.typed_documents(WRITTEN, seed=3)[documents]
    assert quality.match_counts(first_three, typed, queries, lemmas, relevant) == expected


def test_search_scores_are_micro_averaged_with_an_interval_around_them():
    found = quality.search_scores([(2, 0, 0), (0, 0, 2), (2, 1, 0)])
    # Summed: 4 hits, 1 false hit, 2 misses.
    assert (found.precision, found.recall) == (pytest.approx(4 / 5), pytest.approx(4 / 6))
    assert found.f1 == pytest.approx(f1(4 / 5, 4 / 6))
    assert found.f1_low <= found.f1 <= found.f1_high
    assert found.f1_low < found.f1_high
    # Queries that all score alike leave nothing to resample.
    same = quality.search_scores([(1, 1, 0)] * 10)
    assert same.f1_low == pytest.approx(2 / 3) and same.f1_high == pytest.approx(2 / 3)
    # No query returns anything: precision counts as perfect, recall is 0.
    assert quality.search_scores([(0, 0, 3)]).f1 == 0.0


def test_a_paired_difference_resamples_both_methods_alike():
    worse = [(1, 1, 0), (0, 0, 1), (2, 0, 0), (1, 0, 1), (3, 2, 0), (0, 1, 2)] * 5
    better = [(1, 0, 0) if counts == (0, 0, 1) else counts for counts in worse]  # one query in six found
    counts = {"worse": worse, "better": better}
    samples = {name: quality.bootstrap_f1s(found) for name, found in counts.items()}
    scores = {name: quality.search_scores(found, samples[name]) for name, found in counts.items()}
    same = quality.paired_difference(scores["worse"], samples["worse"], scores["worse"], samples["worse"])
    assert same == quality.Difference(0.0, 0.0, 0.0)
    gain = quality.paired_difference(scores["better"], samples["better"], scores["worse"], samples["worse"])
    assert gain.f1 == pytest.approx(scores["better"].f1 - scores["worse"].f1)
    # Never worse, and better in nearly every resample: the interval is above
    # 0, although the two intervals on their own overlap.
    assert 0 < gain.low <= gain.f1 <= gain.high
    assert scores["better"].f1_low < scores["worse"].f1_high


def test_a_lemma_is_queried_by_its_most_frequent_form():
    documents = [["kuća", "kuće", "je"], ["kuće", "grad", "gradovi"], ["gradova", "x"]]
    gold = {**SEARCH_GOLD, "gradovi": "grad", "gradova": "grad", "kućom": "kuća"}
    # kuće is kuća's most frequent form; grad's three forms tie, and the
    # first in alphabetical order wins; kućom, which no document holds,
    # takes no part however frequent, nor does biti (left out).
    counts = {"kuća": 2, "kuće": 3, "kućom": 9, "grad": 1, "gradovi": 1, "gradova": 1, "je": 50}
    assert quality.frequent_form_queries(documents, gold, counts, "biti") == ["grad", "kuće"]


def test_a_smaller_gold_is_drawn_as_whole_lemmas():
    sample = quality.lemma_sample(GOLD, 5, seed=1)
    assert len(sample) >= 5
    for lemma in set(sample.values()):
        assert {form for form, found in GOLD.items() if found == lemma} <= set(sample)
    # It stops as soon as it has enough: one lemma fewer would be too few.
    assert len(sample) - max(list(sample.values()).count(lemma) for lemma in set(sample.values())) < 5
    assert quality.lemma_sample(GOLD, 5, seed=1) == sample
    assert quality.lemma_sample(GOLD, 100, seed=1) == GOLD


def test_conflation_by_gold_size():
    # The whole gold scores as score() does; a smaller gold of whole lemmas
    # loses the wrong merges between lemmas left out.
    stems = {quality.SNOWBALL: {form: form[:4] for form in GOLD}, quality.AGGRESSIVE: STEMS}
    _, found = quality.by_gold_size(GOLD, {"kuća": 1, "kuće": 2, "grad": 1}, stems, sizes=(4, 100), draws=3)
    whole, drawn, text = found.values()
    assert list(found)[1:] == ["lemmas drawn to 4 forms", "the forms of the running text"]  # 100 is not smaller
    assert whole["forms"] == 12 and whole["lemmas"] == 4 and whole["draws"] == 1
    for name, stemmed in stems.items():
        assert whole["F1"][name]["mean"] == pytest.approx(quality.score(stemmed, GOLD).f1)
    gap = whole["F1"][quality.SNOWBALL]["mean"] - whole["F1"][quality.AGGRESSIVE]["mean"]
    assert whole["gap"][quality.AGGRESSIVE]["mean"] == pytest.approx(gap)
    assert drawn["draws"] == 3
    figures = drawn["F1"][quality.AGGRESSIVE]
    assert figures["low"] <= figures["mean"] <= figures["high"]
    # The running text holds kuća, kuće (one lemma, one stem) and grad.
    assert (text["forms"], text["lemmas"]) == (3, 2)
    assert text["F1"][quality.AGGRESSIVE]["mean"] == 1.0


def test_the_better_mode_is_named_only_where_the_difference_shows():
    def condition(aggressive, conservative):
        scores = {quality.AGGRESSIVE: aggressive, quality.CONSERVATIVE: conservative}
        return quality.Condition(scores, scores, scores, "biti", 0.5, {})

    conflation = condition(quality.Scores(0, 0, 0.50, 0.60, 0.55), quality.Scores(0, 0, 0.60, 0.50, 0.5502))
    cells = {("in ASCII", "as written"): (0.01, 0.02), ("in ASCII", "in ASCII"): (-0.01, 0.01)}
    grid = {quality.AGGRESSIVE: {}, quality.CONSERVATIVE: {}}
    differences = {quality.CONSERVATIVE: {}}
    for cell, (low, high) in cells.items():
        grid[quality.AGGRESSIVE][cell] = quality.Search(0, 0, 0.5, 0, 1)
        grid[quality.CONSERVATIVE][cell] = quality.Search(0, 0, 0.5 + (low + high) / 2, 0, 1)
        differences[quality.CONSERVATIVE][cell] = quality.Difference((low + high) / 2, low, high)
    search = {"designs": {"drawn tokens": {"grid": grid, "differences": differences}}}
    text, rows = quality.mode_verdicts({"one spelling": conflation}, search, "biti")
    better = {row["measure"]: row["better"] for row in rows}
    assert better == {
        "conflation P, one spelling, over forms": quality.CONSERVATIVE,
        "conflation R, one spelling, over forms": quality.AGGRESSIVE,
        # 55.0 against 55.02: the same at one decimal.
        "conflation F1, one spelling, over forms": "neither",
        "conflation F1, one spelling, by the text": "neither",
        "conflation F1, one spelling, by the text without biti": "neither",
        "search F1, drawn tokens, queries in ASCII × documents as written": quality.CONSERVATIVE,
        "search F1, drawn tokens, queries in ASCII × documents in ASCII": "neither",
    }
    assert "Aggressive is better on 1 measures, conservative on 2, neither on 4." in text


def test_folding_alone_is_a_method_but_not_where_it_is_no_stemming():
    found = quality.methods()
    assert found["fold alone"](["kuća", "Đak"]) == ["kuca", "Djak"]
    kept = quality.unfolded(found)
    assert "fold alone" not in kept and "fold then korvel aggressive" not in kept
    assert {"korvel aggressive", "no stemming"} <= set(kept)


def test_a_missing_running_text_is_an_error_not_another_file(tmp_path):
    gold = tmp_path / "gold.json.gz"
    with gzip.open(gold, "wt", encoding="utf-8") as out:
        json.dump(GOLD, out)
    missing = tmp_path / "hr-text-tokens.txt.xz"
    command = [sys.executable, str(REPO / "bench" / "quality.py"), "--gold", str(gold), "--text", str(missing)]
    run = subprocess.run(command, capture_output=True, text=True)
    assert run.returncode != 0
    assert f"the running text {missing} is missing" in run.stderr
    assert quality.DEFAULT_TEXT == REPO / "tests" / "data" / "corpus" / "hr-text-tokens.txt.xz"


def test_the_tool_runs_end_to_end_on_a_small_gold(tmp_path):
    # Every table and the saved figures, on a gold of a dozen forms and a
    # text of 200 tokens; PyStemmer may be missing, and its rows with it.
    gold = tmp_path / "gold.json.gz"
    with gzip.open(gold, "wt", encoding="utf-8") as out:
        json.dump({**GOLD, "kuca": "kucati", "e-mail": "e-mail"}, out)
    text = tmp_path / "text.txt.xz"
    words = ["Kuća,", "kuće", "je", "su", "grad", "gradić", "kuca", "...", "bio", "x"] * 20
    with lzma.open(text, "wt", encoding="utf-8") as out:  # read as the committed copy is, decompressed
        out.write("\n".join(words) + "\n")
    forms = tmp_path / "forms.txt"
    forms.write_text("grad\nkuca\nkuća\n", encoding="utf-8")
    results = tmp_path / "results.json"
    command = [sys.executable, str(REPO / "bench" / "quality.py"), "--gold", str(gold), "--text", str(text)]
    command += ["--word-forms", str(forms), "--results", str(results)]
    run = subprocess.run(command, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "running text: 200 tokens, of which 20 are only punctuation and dropped" in run.stdout
    assert "*biti* (" in run.stdout  # the heaviest lemma, found and named
    for title in ("Mixed spelling", "Wrong and missed merges", "A search task", "The headline"):
        assert f"### {title}" in run.stdout
    saved = json.loads(results.read_text(encoding="utf-8"))
    assert {"korvel aggressive", "fold then korvel aggressive", "no stemming", "fold alone"} <= set(saved["methods"])
    assert saved["sizes"]["documents"] == 180 // 50
    # grad, gradić, kucati and kuća, but not biti: four lemmas, four queries.
    assert saved["sizes"]["frequent-form queries"] == 4
    for design in ("search", "search, most frequent forms"):
        assert "in ASCII × half in ASCII" in saved["methods"]["fold alone"][design]
    assert {row["better"] for row in saved["modes"]} <= {"korvel aggressive", "korvel conservative", "neither"}
    assert "the forms of the running text" in saved["conflation F1 over forms by gold size"]
    assert saved["command"].startswith("python3 bench/quality.py --gold ")
    if (REPO / ".git").exists() and shutil.which("git"):
        assert len(saved["commit"]) == 40
    else:  # a copy of the tree without its history, as in the testing chroot, or no git to read it
        assert saved["commit"] is None
    assert saved["running text"]["file"] == "text.txt.xz"
    assert quality.headline_table(saved) in run.stdout
    assert set(quality.docs_tables(saved)) == {*PAGE_TABLES}  # every table renders from what was saved


# The quality page shows these tables between markers, each as the tool
# renders it from bench/quality-results.json.
QUALITY_PAGE = REPO / "docs" / "quality.md"
PAGE_TABLES = (
    "headline",
    "search, drawn tokens",
    "search, most frequent forms",
    "gold size",
    "modes",
    "typed alike",
    "spelling repair",
)


def test_the_quality_pages_tables_are_rendered_from_the_saved_figures():
    results = json.loads((REPO / "bench" / "quality-results.json").read_text(encoding="utf-8"))
    page = QUALITY_PAGE.read_text(encoding="utf-8")
    shown = re.findall(r"<!-- table: (.+?) -->\n(.*?)\n<!-- end of table -->", page, re.S)
    assert [name for name, _ in shown] == list(PAGE_TABLES)
    tables = quality.docs_tables(results)
    for name, table in shown:
        assert table == tables[name], f"copy the {name} table from quality.docs_tables()"
