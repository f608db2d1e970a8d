"""The scoring of bench/quality.py on a hand-made gold of a dozen forms,
whose indices were worked out by hand below."""

import gzip
import importlib.util
import json
import lzma
import math
import re
import shutil
import subprocess
import sys
from fractions import Fraction

import pytest
from conftest import REPO, require

sys.path.insert(0, str(REPO / "bench"))
import quality  # noqa: E402  (a script beside the benchmarks, not a package)
import second_gold  # noqa: E402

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


def test_the_lemma_table_as_a_method_and_tolerant_of_ascii_typing():
    table = {"kuća": "kuća", "kuće": "kuća", "kuca": "kucati", "šuma": "šuma", "Šuma": "Šuma"}
    found = quality.lemmatizers(table)
    words = ["kuće", "kuce", "kuca", "suma", "x"]
    assert found[quality.SPACY_TABLE](words) == ["kuća", "kuce", "kucati", "suma", "x"]
    # kuce and suma are found by their ASCII typing; kuca is in the table
    # as it stands (its typing would stand for kuća and kuca both), and x
    # is kept as it is.
    assert found[quality.SPACY_TOLERANT](words) == ["kuća", "kuća", "kucati", "šuma", "x"]
    assert quality.SPACY_TABLE not in quality.lemmatizers(None)


@pytest.mark.parametrize(
    "returned, wanted, ndcg, reciprocal_rank",
    [
        ([1, 2, 3], {1}, 1.0, 1.0),
        ([2, 1], {1}, 1 / math.log2(3), 0.5),
        ([1, 2], {1, 2, 3}, (1 + 1 / math.log2(3)) / (1 + 1 / math.log2(3) + 1 / 2), 1.0),
        ([], {1}, 0.0, 0.0),
        ([5], set(), 0.0, 0.0),  # nothing to find: no ideal ranking to divide by
        ([*range(10, 20), 1], {1}, 0.0, 0.0),  # found at rank 11, past the depth
    ],
)
def test_ranking_measures(returned, wanted, ndcg, reciprocal_rank):
    assert quality.ranking_measures(returned, wanted) == (pytest.approx(ndcg), pytest.approx(reciprocal_rank))


def test_bootstrap_means_are_paired_across_methods():
    worse = [0.0, 0.5, 1.0, 0.25, 0.75] * 4
    better = [value + 0.1 for value in worse]
    # The same draws for both: every resampled difference is exactly 0.1,
    # though each method's own means spread widely.
    differences = [b - a for a, b in zip(quality.bootstrap_means(worse), quality.bootstrap_means(better), strict=True)]
    assert quality.interval(differences) == (pytest.approx(0.1), pytest.approx(0.1))
    low, high = quality.interval(quality.bootstrap_means(worse))
    assert low < 0.5 < high
    assert quality.bootstrap_means([0.5]) == [0.5] * 1000


def test_a_paired_difference_is_read_in_either_order():
    saved = {"paired": {"search": {"c": {"a less b": {"F1": {"difference": 0.03, "low": 0.01, "high": 0.05}}}}}}
    assert quality.paired(saved, "search", "c", "a", "b", "F1") == {"difference": 0.03, "low": 0.01, "high": 0.05}
    flipped = quality.paired(saved, "search", "c", "b", "a", "F1")
    assert flipped == {"difference": pytest.approx(-0.03), "low": pytest.approx(-0.05), "high": pytest.approx(-0.01)}


@pytest.mark.thirdparty
def test_ranked_search_with_bm25s():
    require("bm25s")
    documents = [["kuća", "grad"], ["kuće", "kuće", "x"], ["grad"], ["y"]]
    gold = {"kuća": "kuća", "kuće": "kuća", "grad": "grad", "y": "y", "yy": "y"}
    relevant = quality.relevant_documents(documents, gold)
    first_three = lambda words: [word[:3] for word in words]  # noqa: E731
    queries, lemmas = ["kuća", "grad", "yy", "kuće"], ["kuća", "grad", "y", "kuća"]
    found = quality.ranked_scores(first_three, documents, queries, lemmas, relevant)
    # Both of kuća's documents and both of grad's come first. yy's stem
    # is in no document: bm25s scores every document 0 for it, and none of
    # them is returned (y's own document included).
    assert found == [(1.0, 1.0), (1.0, 1.0), (0.0, 0.0), (1.0, 1.0)]
    # With no stemming, kuće finds only its own document, at the top.
    ndcg, reciprocal_rank = quality.ranked_scores(list, documents, ["kuće"], ["kuća"], relevant)[0]
    assert (ndcg, reciprocal_rank) == (pytest.approx(1 / (1 + 1 / math.log2(3))), 1.0)


# lt-print's listing of a tiny generator: a section of punctuation, then the
# words. kuća<n><nom> writes kuća and kuća<n><gen> kuće; je is a form of
# biti and of on, so it says nothing of one lemma; ići<vblex> writes išao.
GENERATOR = """\
0\t1\t.\t.\t0.000000\t
1\t0.000000
--
0\t1\tk\tk\t0.000000\t
1\t2\tu\tu\t0.000000\t
2\t3\tć\tć\t0.000000\t
3\t4\ta\tε\t0.000000\t
4\t5\t<n>\tε\t0.000000\t
5\t6\t<nom>\ta\t0.000000\t
5\t6\t<gen>\te\t0.000000\t
0\t7\tb\tj\t0.000000\t
7\t8\ti\te\t0.000000\t
8\t9\tt\tε\t0.000000\t
9\t10\ti\tε\t0.000000\t
10\t6\t<vbser>\tε\t0.000000\t
0\t11\to\tj\t0.000000\t
11\t12\tn\te\t0.000000\t
12\t6\t<prn>\tε\t0.000000\t
0\t13\ti\ti\t0.000000\t
13\t14\tć\tš\t0.000000\t
14\t15\ti\ta\t0.000000\t
15\t6\t<vblex>\to\t0.000000\t
6\t0.000000
"""


def test_the_second_gold_is_every_path_of_the_generator(tmp_path):
    assert second_gold.gold(GENERATOR.splitlines(keepends=True)) == (
        {"išao": "ići", "kuće": "kuća", "kuća": "kuća"},
        1,
    )
    # As bench/quality.sh runs it, reading lt-print's output.
    out = tmp_path / "gold" / "second.json.gz"
    run = subprocess.run(
        [sys.executable, str(REPO / "bench" / "second_gold.py"), str(out)],
        input=GENERATOR,
        capture_output=True,
        text=True,
    )
    assert run.returncode == 0, run.stderr
    assert "3 forms of 2 lemmas" in run.stdout and "1 forms with more than one lemma left out" in run.stdout
    assert quality.load_gold(out)[0] == {"išao": "ići", "kuće": "kuća", "kuća": "kuća"}


def test_a_generator_with_a_cycle_is_refused():
    looping = "0\t1\ta\ta\t0.0\n1\t0\tb\tb\t0.0\n1\t0.0\n"
    with pytest.raises(SystemExit, match="cycle through state 0"):
        second_gold.gold(looping.splitlines(keepends=True))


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
    # The second gold joins grad and gradić, has no kuca and a form of its own.
    second = tmp_path / "second.json.gz"
    with gzip.open(second, "wt", encoding="utf-8") as out:
        json.dump({**GOLD, "gradić": "grad", "gradića": "grad", "bila": "biti"}, out)
    results = tmp_path / "results.json"
    command = [sys.executable, str(REPO / "bench" / "quality.py"), "--gold", str(gold), "--text", str(text)]
    command += ["--second-gold", str(second), "--word-forms", str(forms), "--results", str(results)]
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
    # Every table renders from what was saved (the ranked ones where bm25s is installed).
    ranked = importlib.util.find_spec("bm25s") is not None
    assert set(quality.docs_tables(saved)) == {name for name in PAGE_TABLES if ranked or "ranked" not in name}
    # The first gold's table is a method against the second gold only, and
    # the second gold is measured whole, on its own forms.
    twin = saved["second gold"]
    assert quality.SPACY_TOLERANT in twin["methods"] and quality.SPACY_TOLERANT not in saved["methods"]
    # The table never joins two of the second gold's lemmas, but keeps
    # gradić apart from grad, and bila, which it lacks, on its own.
    table = twin["methods"][quality.SPACY_TABLE]
    assert table["one spelling P"] == 1.0 and table["one spelling R"] < 1.0
    assert twin["gold"]["forms"] == len(GOLD) + 1 and saved["gold"]["forms"] == len(GOLD) + 1
    assert twin["heaviest lemma"] == "biti"
    # The times: each method's and the yardstick's, with the processor named.
    timing = saved["timing"]["methods"]
    assert timing["str.lower"]["to str.lower"] == 1.0
    for name in twin["methods"]:
        ratios = [timing[name][f"to str.lower{which}"] for which in (", lowest", "", ", highest")]
        assert ratios == sorted(ratios)
    assert "processor" in saved
    assert quality.choice_table(saved).splitlines()[-1].startswith("| str.lower (the yardstick) |")


# The quality page shows these tables between markers, each as the tool
# renders it from bench/quality-results.json.
QUALITY_PAGE = REPO / "docs" / "quality.md"
PAGE_TABLES = (
    "headline",
    "headline, second gold",
    "search, drawn tokens",
    "search, drawn tokens, second gold",
    "search, most frequent forms",
    "search, most frequent forms, second gold",
    "ranked",
    "ranked, second gold",
    "gold size",
    "gold size, second gold",
    "modes",
    "modes, second gold",
    "typed alike",
    "typed alike, second gold",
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


def claims_fixture():
    """Saved figures of two golds for three methods: a ahead of b on both
    (intervals above 0), c ahead of b on the first gold only."""

    def gold(c_less_b):
        return {
            "methods": {"a": {"one spelling F1": 0.601}, "b": {"one spelling F1": 0.55}, "c": {"one spelling F1": 0.5}},
            "paired": {
                "search": {
                    "x × y": {
                        "a less b": {"F1": {"difference": 0.03, "low": 0.01, "high": 0.05}},
                        "a less c": {"F1": {"difference": 0.01, "low": -0.01, "high": 0.03}},
                        "b less c": {"F1": {"difference": -c_less_b, "low": -c_less_b - 0.01, "high": 0.01 - c_less_b}},
                    }
                }
            },
        }

    first, second = gold(0.03), gold(0.005)
    timing = {"a": {"to str.lower": 1.5}, "b": {"to str.lower": 3.0}, "c": {"to str.lower": 1.504}}
    return {**first, "second gold": second, "timing": {"methods": timing}}


@pytest.mark.parametrize(
    "claim, problem",
    [
        ("a > b | search; x × y; F1", None),
        ("b < a | search; x × y; F1", None),  # read in either order
        ("c > b | search; x × y; F1", "not so on the second gold"),
        ("c > b | search; x × y; F1 | first gold", None),
        ("c ~ b | search; x × y; F1", None),  # ahead on one gold, a tie on the other
        ("a ~ c | search; x × y; F1", None),
        ("a ~ b | search; x × y; F1", "the order holds on every gold"),
        ("a > b | one spelling F1", None),
        ("b > c | one spelling F1", None),
        ("a > c | search; x × y; F1", "not so on the first gold and the second gold"),
        ("a < b | to str.lower", None),
        ("a ~ c | to str.lower", None),  # 1.50 against 1.50
        ("a > b | search, x × y, F1", "no figure 'search, x × y, F1'"),
        ("a better than b | one spelling F1", "is not a claim"),
    ],
)
def test_a_claim_of_the_advice_is_checked_against_the_figures(claim, problem):
    found = quality.claim_problem(claims_fixture(), f"<!-- claim: {claim} -->")
    assert found is None if problem is None else problem in found


ADVICE_PAGES = (REPO / "README.md", QUALITY_PAGE)


@pytest.mark.parametrize("page", ADVICE_PAGES, ids=lambda page: page.name)
def test_every_claim_of_the_advice_holds_on_the_saved_figures(page):
    results = json.loads((REPO / "bench" / "quality-results.json").read_text(encoding="utf-8"))
    claims = re.findall(r"<!-- claim:.*?-->", page.read_text(encoding="utf-8"))
    assert claims, f"{page.name} gives advice with no claim under it"
    problems = [problem for claim in claims if (problem := quality.claim_problem(results, claim))]
    assert not problems, "\n".join(problems)


def test_each_recommendation_of_the_readme_rests_on_a_claim():
    # Which stemmer to use: each item of its list of advice has a claim
    # under it that the test above checks.
    readme = (REPO / "README.md").read_text(encoding="utf-8")
    section = readme.split("## Which stemmer to use", 1)[1].split("\n## ", 1)[0]
    items = re.findall(r"^- \*\*(.+?)\*\*(.*?)(?=^- \*\*|^\S|\Z)", section, re.S | re.M)
    for use in ("search", "text analysis", "speed", "lemma"):
        assert any(use in name for name, _ in items), f"the README recommends nothing for {use}"
    for name, body in items:
        assert "<!-- claim:" in body, f"the README's advice {name!r} has no claim under it"
