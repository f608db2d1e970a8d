#!/usr/bin/env python3
"""Scores stemmers against a Croatian form-to-lemma list that nobody on this
project wrote: the Croatian lemma lookup of spaCy's lookups data.

    python3 bench/quality.py [--gold FILE] [--text TOKEN_FILE]

(bash bench/quality.sh installs what it needs, then runs this.)

Forms that share a lemma should share a stem, and forms of different lemmas
should not. Following Paice, with the forms grouped by lemma:

- UI, the understemming index: the share of the pairs of forms of one lemma
  that get different stems;
- OI, the overstemming index: the share of the pairs of forms of different
  lemmas that get the same stem;
- pair precision, recall and F1 of the conflation, where two forms are
  merged when they get the same stem.

Each is given over the distinct forms of the gold, and again with every
form weighted by its frequency in a running text (a pair weighs the product
of its forms' frequencies), so that common words count as often as they are
read. A token of the text matches a gold form after str.lower() with its
leading and trailing punctuation removed.

Two conditions: the gold as it stands, with its diacritics, and the gold
with them stripped (č and ć to c, š to s, ž to z, đ to dj), which is text
typed in plain ASCII, the input korvel's spelling repair is for.

Nothing here is a test; tests/python/test_quality_scoring.py checks the
scoring on a small hand-made gold.
"""

from __future__ import annotations

import argparse
import collections
import gzip
import json
import re
import sys
import unicodedata
from collections.abc import Callable, Iterable, Mapping
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_TEXT = HERE.parent.parent / "shared" / "corpus" / "hr-text-tokens.txt"
DEFAULT_WORD_FORMS = HERE.parent.parent / "shared" / "corpus" / "hr-wordforms.txt"

CROATIAN_FORM = re.compile(r"^[abcčćdđefghijklmnoprsštuvzž]+$")
STRIPPED = str.maketrans({"č": "c", "ć": "c", "š": "s", "ž": "z", "đ": "dj"})
DIACRITICS = set("čćšžđČĆŠŽĐ")


def strip_diacritics(text: str) -> str:
    return text.translate(STRIPPED)


def drop_reason(form: str) -> str | None:
    """Why a gold form is left out, or None to keep it."""
    if CROATIAN_FORM.match(form):
        return None
    if any(character.isdigit() for character in form):
        return "hold a digit"
    if re.search(r"[qwxy]", form) and CROATIAN_FORM.match(re.sub(r"[qwxy]", "a", form)):
        return "hold q, w, x or y (foreign names and words)"
    if "â" in form:
        return "mark a long vowel (â), which running text does not write"
    if not form.isalpha():
        return "hold a mark that is not a letter (hyphen, apostrophe, dot)"
    return "hold another letter outside the Croatian alphabet"


def load_gold(path: Path) -> tuple[dict[str, str], collections.Counter[str]]:
    with gzip.open(path, "rt", encoding="utf-8") as source:
        pairs = json.load(source)
    gold, dropped = {}, collections.Counter()
    for form, lemma in pairs.items():
        reason = drop_reason(form)
        if reason is None:
            gold[form] = lemma
        else:
            dropped[reason] += 1
    return gold, dropped


def stripped_gold(gold: Mapping[str, str]) -> tuple[dict[str, str], int]:
    """The gold typed without diacritics. A stripped form that stands for
    forms of different lemmas (kuca: kuća and kuca) is ambiguous and left
    out; the number of such forms is returned with it."""
    lemmas: dict[str, set[str]] = collections.defaultdict(set)
    for form, lemma in gold.items():
        lemmas[strip_diacritics(form)].add(lemma)
    kept = {form: next(iter(found)) for form, found in lemmas.items() if len(found) == 1}
    return kept, len(lemmas) - len(kept)


def normalise_token(token: str) -> str:
    """A running-text token as it is matched with the gold: lower-cased,
    without leading or trailing punctuation."""
    token = token.lower()
    start, end = 0, len(token)
    while start < end and unicodedata.category(token[start]).startswith("P"):
        start += 1
    while end > start and unicodedata.category(token[end - 1]).startswith("P"):
        end -= 1
    return token[start:end]


@dataclass(frozen=True)
class Scores:
    ui: float
    oi: float
    precision: float
    recall: float
    f1: float


def pairs(total: int, squares: int) -> int:
    """Twice the weight of the pairs within a set whose weights sum to
    `total` and whose squared weights sum to `squares` (kept twice to stay
    in whole numbers)."""
    return total * total - squares


def score(stems: Mapping[str, str], gold: Mapping[str, str], weights: Mapping[str, int] | None = None) -> Scores:
    """Paice's indices and the pair measures of a stemming of the gold's
    forms. `stems` maps each gold form to its stem; `weights` gives each form
    a weight (its frequency), each form weighing 1 when it is None, and a
    form of weight 0 taking no part."""
    by_lemma: dict[str, list[int]] = collections.defaultdict(lambda: [0, 0])
    by_stem: dict[str, list[int]] = collections.defaultdict(lambda: [0, 0])
    by_both: dict[tuple[str, str], list[int]] = collections.defaultdict(lambda: [0, 0])
    total = [0, 0]
    for form, lemma in gold.items():
        weight = 1 if weights is None else weights.get(form, 0)
        if weight == 0:
            continue
        stem = stems[form]
        for sums in (by_lemma[lemma], by_stem[stem], by_both[(lemma, stem)], total):
            sums[0] += weight
            sums[1] += weight * weight
    desired = sum(pairs(*sums) for sums in by_lemma.values())  # DMT: pairs of one lemma
    merged = sum(pairs(*sums) for sums in by_stem.values())  # pairs given one stem
    correct = sum(pairs(*sums) for sums in by_both.values())  # pairs of one lemma given one stem
    apart = pairs(*total) - desired  # DNT: pairs of different lemmas
    unachieved = desired - correct  # UMT
    wrong = merged - correct  # WMT
    precision = correct / merged if merged else 1.0
    recall = correct / desired if desired else 1.0
    return Scores(
        ui=unachieved / desired if desired else 0.0,
        oi=wrong / apart if apart else 0.0,
        precision=precision,
        recall=recall,
        f1=2 * precision * recall / (precision + recall) if precision + recall else 0.0,
    )


def methods() -> dict[str, Callable[[list[str]], list[str]]]:
    """Each method stems a list of words at once."""
    import korvel

    found: dict[str, Callable[[list[str]], list[str]]] = {
        "korvel aggressive": lambda words: list(map(korvel.stem, words)),
        "korvel conservative": lambda words: [korvel.stem(word, "conservative") for word in words],
    }
    try:
        import Stemmer
    except ImportError:
        print("note: PyStemmer is not installed, so Snowball is left out (pip install PyStemmer)", file=sys.stderr)
    else:
        found["Snowball Serbian (PyStemmer)"] = Stemmer.Stemmer("serbian").stemWords
    found["no stemming"] = lambda words: list(words)
    found["first five characters"] = lambda words: [word[:5] for word in words]
    return found


def percent(value: float) -> str:
    return f"{100 * value:.1f}"


def tiny(value: float) -> str:
    """OI is a share of a vast number of pairs: shown in parts per million."""
    return f"{1e6 * value:.1f}"


def table(rows: Iterable[tuple[str, Scores, Scores, tuple[int, int]]]) -> str:
    lines = [
        "| method | UI | OI (ppm) | P | R | F1 | UI (text) | OI (text, ppm) | P (text) | R (text) | F1 (text) "
        "| vocabulary |",
        "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    for name, forms, text, (before, after) in rows:
        cells = [
            (tiny if field == "oi" else percent)(getattr(scores, field))
            for scores in (forms, text)
            for field in Scores.__dataclass_fields__
        ]
        lines.append(f"| {name} | " + " | ".join(cells) + f" | {after:,} of {before:,} |")
    return "\n".join(lines)


def condition(
    title: str, gold: Mapping[str, str], text_counts: Mapping[str, int], stemmers: Mapping[str, Callable]
) -> str:
    forms = sorted(gold)
    covered = sum(count for token, count in text_counts.items() if token in gold)
    tokens = sum(text_counts.values())
    vocabulary = sorted(text_counts)
    rows = []
    for name, stem_all in stemmers.items():
        stems = dict(zip(forms, stem_all(forms), strict=True))
        weights = {form: text_counts[form] for form in forms if form in text_counts}
        text_stems = set(stem_all(vocabulary))
        rows.append((name, score(stems, gold), score(stems, gold, weights), (len(vocabulary), len(text_stems))))
    lemmas = len(set(gold.values()))
    header = (
        f"### {title}\n\n{len(gold):,} forms of {lemmas:,} lemmas; the running text's gold forms cover "
        f"{covered:,} of its {tokens:,} tokens ({percent(covered / tokens)} %). Figures in %, OI in "
        "parts per million; (text): weighted by frequency in the running text; vocabulary: distinct "
        "stems of the running text's distinct tokens.\n"
    )
    return header + "\n" + table(rows)


def typed_alike(gold: Mapping[str, str], text_counts: Mapping[str, int], stemmers: Mapping[str, Callable]) -> str:
    """How often a form with diacritics and the same form typed in plain
    ASCII get one stem: what a search needs when some text has its
    diacritics and some (or the query) does not."""
    forms = sorted(form for form in gold if DIACRITICS & set(form))
    typed = [strip_diacritics(form) for form in forms]
    weights = [text_counts.get(form, 0) for form in forms]
    lines = [
        "| method | forms with diacritics | weighted by the running text |",
        "| --- | ---: | ---: |",
    ]
    for name, stem_all in stemmers.items():
        same = [a == b for a, b in zip(stem_all(forms), stem_all(typed), strict=True)]
        weighted = sum(weight for weight, alike in zip(weights, same, strict=True) if alike) / sum(weights)
        lines.append(f"| {name} | {percent(sum(same) / len(same))} | {percent(weighted)} |")
    return (
        "### A form and its plain-ASCII typing get the same stem\n\n"
        f"Over the {len(forms):,} gold forms that hold č, ć, š, ž or đ; figures in %.\n\n" + "\n".join(lines)
    )


def spelling_repair(word_forms: Path, text_counts: Mapping[str, int]) -> str:
    """How often the spelling repair gives a correctly written ASCII word a
    diacritic it did not have: words of a spelling dictionary, and the
    tokens of a running text that already has its diacritics."""
    import korvel

    def gains(word: str) -> bool:
        return not DIACRITICS & set(word) and bool(DIACRITICS & set(korvel.stem(word)))

    lines = [
        "| words (plain ASCII only, correctly spelled) | count | stem gains a diacritic |",
        "| --- | ---: | ---: |",
    ]
    if word_forms.is_file():
        ascii_forms = [form for form in word_forms.read_text(encoding="utf-8").split("\n") if form.isascii() and form]
        share = percent(sum(map(gains, ascii_forms)) / len(ascii_forms))
        lines.append(f"| distinct forms of the hunspell dictionary | {len(ascii_forms):,} | {share} % |")
    ascii_tokens = {token: count for token, count in text_counts.items() if token.isascii() and token.isalpha()}
    total = sum(ascii_tokens.values())
    gained = sum(count for token, count in ascii_tokens.items() if gains(token))
    lines.append(f"| tokens of the running text | {total:,} | {percent(gained / total)} % |")
    return "### Spelling repair on text that already has its diacritics\n\n" + "\n".join(lines)


def default_gold() -> Path:
    try:
        import spacy_lookups_data
    except ImportError:
        raise SystemExit("needs spacy-lookups-data (pip install spacy-lookups-data), or --gold FILE") from None
    return Path(spacy_lookups_data.__file__).parent / "data" / "hr_lemma_lookup.json.gz"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gold", type=Path, help="a gzipped JSON object of form: lemma (default: spaCy's Croatian)")
    parser.add_argument("--text", type=Path, default=DEFAULT_TEXT, help="running text, one token a line")
    parser.add_argument("--word-forms", type=Path, default=DEFAULT_WORD_FORMS, help="a spelling dictionary's forms")
    arguments = parser.parse_args()

    gold, dropped = load_gold(arguments.gold or default_gold())
    print(f"gold: {len(gold):,} forms kept of {len(gold) + sum(dropped.values()):,}; left out:")
    for reason, count in dropped.most_common():
        print(f"- {count:,} forms that {reason}")
    stripped, ambiguous = stripped_gold(gold)
    print(f"- without diacritics, {ambiguous:,} typed forms stand for forms of more than one lemma and are left out")

    raw = arguments.text.read_text(encoding="utf-8").split()
    counts = collections.Counter(token for token in map(normalise_token, raw) if token)
    stripped_counts = collections.Counter()
    for token, count in counts.items():
        stripped_counts[strip_diacritics(token)] += count

    stemmers = methods()
    print()
    print(condition("The gold with its diacritics", gold, counts, stemmers))
    print()
    print(condition("The gold typed without diacritics", stripped, stripped_counts, stemmers))
    print()
    print(typed_alike(gold, counts, stemmers))
    print()
    print(spelling_repair(arguments.word_forms, counts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
