#!/usr/bin/env python3
"""Scores stemmers against Croatian form-to-lemma lists that nobody on this
project wrote: the first gold, the Croatian lemma lookup of spaCy's lookups
data, and (with --second-gold) a second one built from another lexicon,
Apertium's Serbo-Croatian morphology (bench/second_gold.py).

    python3 bench/quality.py [--gold FILE] [--second-gold FILE] [--text TOKEN_FILE] [--results FILE]

Every measure below is taken against each gold in turn, and the saved
figures hold the second gold's under "second gold".

(bash bench/quality.sh installs what it needs, then runs this.) With
--results it also saves the figures the docs cite as JSON;
bench/quality-results.json is such a file, the tests render the docs'
tables from it, and tools/figures/search_quality.py draws from it.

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
read; the weighted figures are given again without the lemma that holds the
most weighted pairs (biti, in this text), which dominates them. A token of
the text matches a gold form after str.lower() with its leading and
trailing punctuation removed; tokens of punctuation alone are dropped.

Three conditions: the gold as it stands, with its diacritics; the gold with
them stripped (č and ć to c, š to s, ž to z, đ to dj), which is text typed
in plain ASCII, the input korvel's spelling repair is for; and mixed
spelling, every form present both ways. Then how often a form and its ASCII
typing get one stem, the spelling repair on text that already has its
diacritics, and each method's ten worst wrong and missed merges.

Then F1 over forms on smaller golds cut from this one (whole lemmas drawn
at random, and the gold's forms that the running text holds), since the
figures over forms depend on the size of the gold.

Last, a search task: one-word queries matched against pseudo-documents cut
from the running text, relevance by gold lemma, for queries and documents
typed either way (and half the documents in ASCII), scored by micro-averaged
precision, recall and F1 with bootstrap intervals. The queries are designed
two ways: distinct tokens drawn at random, and every lemma asked for once by
its form most frequent in the running text. Then korvel's two modes side by
side on every measure, and each method timed on the running text.

The search is also ranked, as users build it: BM25 (bm25s) over the same
documents and queries, scored by nDCG@10 and MRR with bootstrap intervals,
in the cell of queries and documents as written and in the headline cell;
every pair of methods is compared there with paired intervals.

The methods: korvel in both modes, Snowball's Serbian stemmer (PyStemmer),
no stemming, folding to plain ASCII alone, the first five characters, and
korvel aggressive and Snowball on words typed in ASCII first ("fold then"),
documents and queries alike; and lemmatizers: simplemma, as written and
folded first, and, against the second gold only (against the first it is
the gold itself), the first gold's table as a dictionary, as it stands and
tolerant of ASCII typing. Each is timed on the running text beside
str.lower, the yardstick: its ns a token, and its time as a ratio to
str.lower's, which depends less on the processor (the saved figures name
it) and the load, though it still varies between processors and runs.

The running text is tests/data/corpus/hr-text-tokens.txt.xz unless --text
names another; the saved figures name the command, the commit measured and
the running text's SHA-256.

Nothing here is a test; tests/python/test_quality_scoring.py checks the
scoring on small hand-made cases.
"""

from __future__ import annotations

import argparse
import collections
import functools
import gzip
import hashlib
import importlib.util
import json
import lzma
import math
import operator
import os
import random
import re
import shlex
import statistics
import subprocess
import sys
import time
import unicodedata
from collections.abc import Callable, Iterable, Mapping
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
# The default text and forms are word lists of the committed test data.
CORPUS = REPO / "tests" / "data" / "corpus"
DEFAULT_TEXT = CORPUS / "hr-text-tokens.txt.xz"
DEFAULT_WORD_FORMS = CORPUS / "hr-wordforms.txt.xz"

CROATIAN_FORM = re.compile(r"^[abcčćdđefghijklmnoprsštuvzž]+$")
STRIPPED_LETTERS = {"č": "c", "ć": "c", "š": "s", "ž": "z", "đ": "dj"}
STRIPPED_LETTERS |= {letter.upper(): typed.capitalize() for letter, typed in STRIPPED_LETTERS.items()}
STRIPPED = str.maketrans(STRIPPED_LETTERS)
DIACRITICS = set("čćšžđČĆŠŽĐ")


def strip_diacritics(text: str) -> str:
    return text.translate(STRIPPED)


FOLDS = tuple(STRIPPED_LETTERS.items())


def fold_all(words: list[str]) -> list[str]:
    """Every word typed in plain ASCII, as strip_diacritics types it. The
    words are joined, each letter replaced throughout, and split again (no
    word holds a line break): on the running text about a third of the cost
    of str.translate a word, whose mapping to "dj" takes its slow path."""
    if not words:
        return []
    text = "\n".join(words)
    for letter, typed in FOLDS:
        text = text.replace(letter, typed)
    return text.split("\n")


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


def read_text(path: Path) -> str:
    """A UTF-8 text file, decompressed first when its name ends in .xz."""
    if path.suffix == ".xz":
        with lzma.open(path, "rt", encoding="utf-8") as source:
            return source.read()
    return path.read_text(encoding="utf-8")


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


def weighted_sums(
    stems: Mapping[str, str], gold: Mapping[str, str], weights: Mapping[str, int] | None, key: Callable
) -> dict:
    """The sum of the weights and of their squares of the forms in each
    group, grouped by key(form, lemma, stem); forms of weight 0 take no part."""
    groups: dict = collections.defaultdict(lambda: [0, 0])
    for form, lemma in gold.items():
        weight = 1 if weights is None else weights.get(form, 0)
        if weight:
            sums = groups[key(form, lemma, stems[form])]
            sums[0] += weight
            sums[1] += weight * weight
    return groups


def heaviest_lemma(gold: Mapping[str, str], weights: Mapping[str, int]) -> tuple[str, float]:
    """The lemma with the largest weight of pairs of its own forms, and its
    share of all such pairs: the lemma that dominates the weighted figures."""
    by_lemma = weighted_sums(gold, gold, weights, lambda form, lemma, stem: lemma)
    weight = {lemma: pairs(*sums) for lemma, sums in by_lemma.items()}
    lemma = max(weight, key=lambda found: (weight[found], found))
    return lemma, weight[lemma] / sum(weight.values())


def without_lemma(gold: Mapping[str, str], lemma: str) -> dict[str, str]:
    return {form: found for form, found in gold.items() if found != lemma}


@dataclass(frozen=True)
class Merge:
    """A stem that joins several lemmas, or a lemma split into several stems:
    the members (the lemmas, or the stems), heaviest first, and the weight
    of the pairs it gets wrong, as a share of all such pairs."""

    name: str
    members: tuple[str, ...]
    share: float


def worst_merges(
    stems: Mapping[str, str], gold: Mapping[str, str], weights: Mapping[str, int] | None, top: int = 10
) -> tuple[list[Merge], list[Merge]]:
    """The stems that wrongly join the most (weighted pairs of forms of
    different lemmas), and the lemmas whose forms are split the most
    (weighted pairs of forms of one lemma given different stems)."""
    both = weighted_sums(stems, gold, weights, lambda form, lemma, stem: (lemma, stem))
    lists = []
    for outer, inner in ((1, 0), (0, 1)):  # (stem, its lemmas), then (lemma, its stems)
        members: dict[str, dict[str, list[int]]] = collections.defaultdict(dict)
        for key, sums in both.items():
            members[key[outer]][key[inner]] = sums
        wrong = {}
        for name, parts in members.items():
            whole = pairs(sum(sums[0] for sums in parts.values()), sum(sums[1] for sums in parts.values()))
            apart = sum(pairs(*sums) for sums in parts.values())
            # Wrong merges: the stem's pairs less those within one lemma.
            # Missed merges: the lemma's pairs less those within one stem.
            wrong[name] = whole - apart
        total = sum(wrong.values()) or 1
        heaviest = sorted((name for name in wrong if wrong[name]), key=lambda name: (-wrong[name], name))[:top]
        lists.append(
            [
                Merge(name, tuple(sorted(members[name], key=lambda m: (-members[name][m][0], m))), wrong[name] / total)
                for name in heaviest
            ]
        )
    return lists[0], lists[1]


def wrong_share(
    stems: Mapping[str, str], gold: Mapping[str, str], weights: Mapping[str, int] | None, outside: Callable
) -> float:
    """The share of the wrongly merged pairs (weighted) in which at least one
    form is one that `outside(form, stem)` singles out."""

    def wrong(forms: Mapping[str, str]) -> int:
        by_stem = weighted_sums(stems, forms, weights, lambda form, lemma, stem: stem)
        by_both = weighted_sums(stems, forms, weights, lambda form, lemma, stem: (lemma, stem))
        return sum(pairs(*sums) for sums in by_stem.values()) - sum(pairs(*sums) for sums in by_both.values())

    everything = wrong(gold)
    inside = wrong({form: lemma for form, lemma in gold.items() if not outside(form, stems[form])})
    return (everything - inside) / everything if everything else 0.0


def short_stem(form: str, stem: str) -> bool:
    return len(stem) <= 3


def cut_in_front(form: str, stem: str) -> bool:
    """The stem does not begin the form, even with both typed in ASCII: a
    prefix was cut, or the form was respelled or answered from a table of
    irregular forms."""
    return not strip_diacritics(form).startswith(strip_diacritics(stem))


def mixed_gold(gold: Mapping[str, str]) -> dict[str, str]:
    """The gold with every form present both as written and typed in plain
    ASCII; an ASCII typing that stands for forms of more than one lemma is
    left out, as in the gold typed without diacritics."""
    typed, _ = stripped_gold(gold)
    return {**gold, **typed}


# The search task.


def cut_documents(tokens: list[str], size: int) -> list[list[str]]:
    """Consecutive pseudo-documents of `size` tokens; a shorter rest is dropped."""
    return [tokens[start : start + size] for start in range(0, len(tokens) - size + 1, size)]


def sample_queries(
    documents: list[list[str]], gold: Mapping[str, str], leave_out: str, count: int, seed: int
) -> list[str]:
    """One-word queries: distinct tokens of the documents that the gold
    covers, drawn at random, none of them a form of the lemma `leave_out`."""
    types = sorted({token for document in documents for token in document if gold.get(token, leave_out) != leave_out})
    return random.Random(seed).sample(types, min(count, len(types)))


def relevant_documents(documents: list[list[str]], gold: Mapping[str, str]) -> dict[str, set[int]]:
    """For each lemma, the documents that hold a form of it."""
    found: dict[str, set[int]] = collections.defaultdict(set)
    for number, document in enumerate(documents):
        for token in document:
            if token in gold:
                found[gold[token]].add(number)
    return found


def typed_documents(documents: list[list[str]], seed: int) -> dict[str, list[list[str]]]:
    """The documents as written, all typed in plain ASCII, and half of them
    (drawn at random) typed in plain ASCII."""
    folded = [fold_all(document) for document in documents]
    half = set(random.Random(seed).sample(range(len(documents)), len(documents) // 2))
    return {
        "as written": documents,
        "in ASCII": folded,
        "half in ASCII": [folded[n] if n in half else document for n, document in enumerate(documents)],
    }


def match_counts(
    stem_all: Callable[[list[str]], list[str]],
    documents: list[list[str]],
    queries: list[str],
    lemmas: list[str],
    relevant: Mapping[str, set[int]],
) -> list[tuple[int, int, int]]:
    """Boolean matching: a document is returned for a query when it holds a
    token with the query's stem. For each query, the returned documents
    that hold a form of its lemma, the returned ones that do not, and the
    ones that hold a form of it and are not returned."""
    words = sorted({token for document in documents for token in document} | set(queries))
    stem_of = dict(zip(words, stem_all(words), strict=True))
    index: dict[str, set[int]] = collections.defaultdict(set)
    for number, document in enumerate(documents):
        for token in document:
            index[stem_of[token]].add(number)
    counts = []
    for query, lemma in zip(queries, lemmas, strict=True):
        returned, wanted = index.get(stem_of[query], set()), relevant.get(lemma, set())
        hits = len(returned & wanted)
        counts.append((hits, len(returned) - hits, len(wanted) - hits))
    return counts


RANKED_DEPTH = 10


def ranked_scores(
    stem_all: Callable[[list[str]], list[str]],
    documents: list[list[str]],
    queries: list[str],
    lemmas: list[str],
    relevant: Mapping[str, set[int]],
) -> list[tuple[float, float]]:
    """Ranked search, as users build it: the documents' stems indexed with
    bm25s (BM25, its default parameters), each query's stem looked up, the
    first ten documents of a score above 0 kept. For each query, nDCG@10 (a
    document relevant when it holds a form of the query's lemma, gain 1)
    and its reciprocal rank (1 / the rank of the first relevant document in
    the ten, 0 when none is)."""
    import bm25s

    words = sorted({token for document in documents for token in document} | set(queries))
    stem_of = dict(zip(words, stem_all(words), strict=True))
    index = bm25s.BM25()
    index.index([[stem_of[token] for token in document] for document in documents], show_progress=False)
    depth = min(RANKED_DEPTH, len(documents))
    ranked, scores = index.retrieve([[stem_of[query]] for query in queries], k=depth, show_progress=False)
    found = []
    for query_ranked, query_scores, lemma in zip(ranked.tolist(), scores.tolist(), lemmas, strict=True):
        wanted = relevant.get(lemma, set())
        returned = [number for number, value in zip(query_ranked, query_scores, strict=True) if value > 0]
        found.append(ranking_measures(returned, wanted, depth))
    return found


def ranking_measures(returned: list[int], wanted: set[int], depth: int = RANKED_DEPTH) -> tuple[float, float]:
    """nDCG at `depth` and the reciprocal rank of one ranking (binary gains,
    the gain at rank r discounted by log2(r + 1)): `returned` the documents
    in rank order, `wanted` the relevant ones."""
    gains = [number in wanted for number in returned[:depth]]
    dcg = sum(1 / math.log2(rank + 2) for rank, gain in enumerate(gains) if gain)
    ideal = sum(1 / math.log2(rank + 2) for rank in range(min(depth, len(wanted))))
    first = next((rank for rank, gain in enumerate(gains, 1) if gain), None)
    return (dcg / ideal if ideal else 0.0), (1 / first if first else 0.0)


def bootstrap_means(values: list[float], resamples: int = 1000, seed: int = 0) -> list[float]:
    """The mean of the queries' values drawn again with replacement,
    `resamples` times; the draws depend only on the seed and the number of
    queries, as bootstrap_f1s's do, so two methods are resampled alike."""
    return [sum(pick(values)) / len(values) for pick in resample_pickers(len(values), resamples, seed)]


@functools.cache
def resample_pickers(count: int, resamples: int, seed: int) -> list[Callable]:
    """For each resample, the item getter of its draws of `count` queries."""
    draw = random.Random(seed)
    pickers = []
    for _ in range(resamples):
        chosen = draw.choices(range(count), k=count)
        pickers.append((lambda items, n=chosen[0]: (items[n],)) if count == 1 else operator.itemgetter(*chosen))
    return pickers


@dataclass(frozen=True)
class Search:
    precision: float
    recall: float
    f1: float
    f1_low: float
    f1_high: float


def micro(hits: float, false_hits: float, misses: float) -> tuple[float, float, float]:
    precision = hits / (hits + false_hits) if hits + false_hits else 1.0
    recall = hits / (hits + misses) if hits + misses else 1.0
    return precision, recall, (2 * precision * recall / (precision + recall) if precision + recall else 0.0)


def bootstrap_f1s(counts: list[tuple[int, int, int]], resamples: int = 1000, seed: int = 0) -> list[float]:
    """Micro-averaged F1 of the queries drawn again with replacement,
    `resamples` times. The draws depend only on the seed and the number of
    queries, so two methods scored on the same queries are resampled alike
    (paired)."""
    hits, false_hits, misses = (list(column) for column in zip(*counts, strict=True))
    draw = random.Random(seed)
    queries = range(len(counts))
    f1s = []
    for _ in range(resamples):
        chosen = draw.choices(queries, k=len(counts))
        picked = [operator.itemgetter(*chosen)(column) for column in (hits, false_hits, misses)]
        if len(chosen) == 1:  # itemgetter gives the one item itself
            picked = [(item,) for item in picked]
        f1s.append(micro(*map(sum, picked))[2])
    return f1s


def interval(samples: list[float]) -> tuple[float, float]:
    """The 2.5th and 97.5th percentiles (nearest rank): a 95 % interval."""
    ordered = sorted(samples)
    return ordered[round(0.025 * (len(ordered) - 1))], ordered[round(0.975 * (len(ordered) - 1))]


def search_scores(counts: list[tuple[int, int, int]], samples: list[float] | None = None) -> Search:
    """Precision, recall and F1 micro-averaged over the queries (the counts
    summed first), with a 95 % bootstrap interval of F1."""
    low, high = interval(bootstrap_f1s(counts) if samples is None else samples)
    precision, recall, f1 = micro(*(sum(column) for column in zip(*counts, strict=True)))
    return Search(precision, recall, f1, low, high)


@dataclass(frozen=True)
class Difference:
    """One method's F1 less another's on the same queries, with a 95 %
    interval from the paired resamples."""

    f1: float
    low: float
    high: float


def paired_difference(found: Search, samples: list[float], base: Search, base_samples: list[float]) -> Difference:
    return Difference(found.f1 - base.f1, *interval([a - b for a, b in zip(samples, base_samples, strict=True)]))


FOLDED_PREFIX = "fold then "
FOLD_ALONE = "fold alone"


def methods(table: Mapping[str, str] | None = None) -> dict[str, Callable[[list[str]], list[str]]]:
    """Each method stems a list of words at once. A method whose name starts
    with "fold then " types the words in plain ASCII first, the documents
    and the queries alike; "fold alone" only types them in plain ASCII, with
    no stemmer after it, the baseline that folding methods are to beat. The
    lemmatizers come last (see lemmatizers(); `table` is spaCy's)."""
    import korvel

    found: dict[str, Callable[[list[str]], list[str]]] = {
        "korvel aggressive": lambda words: list(map(korvel.stem, words)),
        "korvel conservative": lambda words: [korvel.stem(word, "conservative") for word in words],
        "fold then korvel aggressive": lambda words: list(map(korvel.stem, fold_all(words))),
    }
    try:
        import Stemmer
    except ImportError:
        print("note: PyStemmer is not installed, so Snowball is left out (pip install PyStemmer)", file=sys.stderr)
    else:
        snowball = Stemmer.Stemmer("serbian")
        found["Snowball Serbian (PyStemmer)"] = snowball.stemWords
        found["fold then Snowball Serbian"] = lambda words: snowball.stemWords(fold_all(words))
    found["no stemming"] = lambda words: list(words)
    found[FOLD_ALONE] = fold_all
    found["first five characters"] = lambda words: [word[:5] for word in words]
    found |= lemmatizers(table)
    return found


SIMPLEMMA, FOLDED_SIMPLEMMA = "simplemma (lemmatizer)", "fold then simplemma"
SPACY_TABLE = "spaCy's table (lemmatizer)"
SPACY_TOLERANT = "spaCy's table, ASCII-tolerant"
LEMMATIZERS = (SIMPLEMMA, FOLDED_SIMPLEMMA, SPACY_TABLE, SPACY_TOLERANT)


def lemmatizers(table: Mapping[str, str] | None) -> dict[str, Callable[[list[str]], list[str]]]:
    """Lemmatizers as methods: a word's "stem" is its lemma. simplemma (its
    Serbo-Croatian data), on words as written and typed in ASCII first;
    and, when `table` (spaCy's lemma table, the first gold) is given, that
    table used as a dictionary, a word it lacks kept as it is, and the same
    table tolerant of ASCII typing: a word it lacks is looked up by its ASCII
    typing among its forms typed in ASCII (those that stand for one lemma)."""
    found: dict[str, Callable[[list[str]], list[str]]] = {}
    try:
        import simplemma
    except ImportError:
        print("note: simplemma is not installed, so it is left out (pip install simplemma)", file=sys.stderr)
    else:

        def lemmatize(words: list[str]) -> list[str]:
            return [simplemma.lemmatize(word, lang="hbs") for word in words]

        found[SIMPLEMMA] = lemmatize
        found[FOLDED_SIMPLEMMA] = lambda words: lemmatize(fold_all(words))
    if table is not None:
        typed, _ = stripped_gold(table)
        found[SPACY_TABLE] = lambda words: [table.get(word, word) for word in words]

        def tolerant(words: list[str]) -> list[str]:
            return [
                table.get(word) or typed.get(typing, word) for word, typing in zip(words, fold_all(words), strict=True)
            ]

        found[SPACY_TOLERANT] = tolerant
    return found


def folds_first(name: str) -> bool:
    return name.startswith(FOLDED_PREFIX) or name == FOLD_ALONE


def unfolded(stemmers: Mapping[str, Callable]) -> dict[str, Callable]:
    """The methods that do not fold: on words already typed in ASCII a
    folding method is its unfolded self (fold alone is no stemming), and a
    form and its ASCII typing get one stem from it by construction."""
    return {name: stem_all for name, stem_all in stemmers.items() if not folds_first(name)}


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


def scores_table(rows: Iterable[tuple[str, Scores]]) -> str:
    lines = ["| method | UI | OI (ppm) | P | R | F1 |", "| --- | ---: | ---: | ---: | ---: | ---: |"]
    for name, scores in rows:
        cells = [(tiny if field == "oi" else percent)(getattr(scores, field)) for field in Scores.__dataclass_fields__]
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


@dataclass(frozen=True)
class Condition:
    """A condition's scores for each method: over the distinct forms, weighted
    by the text, and weighted by the text without its heaviest lemma."""

    forms: dict[str, Scores]
    text: dict[str, Scores]
    text_without: dict[str, Scores]
    heaviest: str
    heaviest_share: float
    stems: dict[str, dict[str, str]]
    # The running text's tokens, and those of them that are gold forms.
    tokens: int = 0
    covered: int = 0


def condition(
    title: str, gold: Mapping[str, str], text_counts: Mapping[str, int], stemmers: Mapping[str, Callable]
) -> tuple[str, Condition]:
    forms = sorted(gold)
    covered = sum(count for token, count in text_counts.items() if token in gold)
    tokens = sum(text_counts.values())
    vocabulary = sorted(text_counts)
    weights = {form: text_counts[form] for form in forms if form in text_counts}
    heaviest, share = heaviest_lemma(gold, weights)
    rest = without_lemma(gold, heaviest)
    rows, found = [], Condition({}, {}, {}, heaviest, share, {}, tokens, covered)
    for name, stem_all in stemmers.items():
        stems = dict(zip(forms, stem_all(forms), strict=True))
        text_stems = set(stem_all(vocabulary))
        found.stems[name] = stems
        found.forms[name] = score(stems, gold)
        found.text[name] = score(stems, gold, weights)
        found.text_without[name] = score(stems, rest, weights)
        rows.append((name, found.forms[name], found.text[name], (len(vocabulary), len(text_stems))))
    lemmas = len(set(gold.values()))
    header = (
        f"### {title}\n\n{len(gold):,} forms of {lemmas:,} lemmas; the running text's gold forms cover "
        f"{covered:,} of its {tokens:,} tokens ({percent(covered / tokens)} %). Figures in %, OI in "
        "parts per million; (text): weighted by frequency in the running text; vocabulary: distinct "
        "stems of the running text's distinct tokens.\n"
    )
    without = (
        f"Weighted by the running text without the lemma that holds the most weighted pairs of one lemma, "
        f"*{heaviest}* ({percent(share)} % of them):\n\n" + scores_table(found.text_without.items())
    )
    return header + "\n" + table(rows) + "\n\n" + without, found


def merges_report(title: str, gold: Mapping[str, str], text_counts: Mapping[str, int], found: Condition) -> str:
    """For each method: the ten stems that join the most weighted pairs of
    different lemmas, the ten lemmas split into the most, and how much of
    the wrong merging short stems and cuts in front account for."""
    weights = {form: text_counts[form] for form in gold if form in text_counts}

    def listed(merges: list[Merge], italic_name: bool) -> list[str]:
        lines = []
        for rank, merge in enumerate(merges, 1):
            name = f"*{merge.name}*" if italic_name else f"`{merge.name}`"
            members = ", ".join(f"`{m}`" if italic_name else f"*{m}*" for m in merge.members[:6])
            more = f" and {len(merge.members) - 6} more" if len(merge.members) > 6 else ""
            count = len(merge.members)
            joins = f"split into {count} stems" if italic_name else f"joins {count} lemmas"
            lines.append(f"{rank}. {name} {joins} ({percent(merge.share)} %): {members}{more}")
        return lines or ["none"]

    out = [
        f"### Wrong and missed merges, {title}",
        "",
        "Weighted by the running text. Wrong merges: the stems whose forms of different lemmas make the most "
        "pairs (their share of all such pairs), with the number of lemmas each joins. Missed merges: the "
        "lemmas whose forms with different stems make the most pairs, with the number of stems each is "
        "split into.",
    ]
    for name, stems in found.stems.items():
        wrong, missed = worst_merges(stems, gold, weights)
        shares = [
            f"{percent(wrong_share(stems, gold, given, test))} %"
            for test in (short_stem, cut_in_front)
            for given in (None, weights)
        ]
        out += [
            "",
            f"#### {name}",
            "",
            f"Of the wrongly merged pairs, those with a stem of at most three characters: {shares[0]} over "
            f"forms, {shares[1]} by the text; those with a form whose stem does not begin it (a prefix cut, "
            f"a respelling or an irregular form): {shares[2]} over forms, {shares[3]} by the text.",
            "",
            "Wrong merges:",
            "",
            *listed(wrong, italic_name=False),
            "",
            "Missed merges:",
            "",
            *listed(missed, italic_name=True),
        ]
    return "\n".join(out)


def typed_alike(
    gold: Mapping[str, str], text_counts: Mapping[str, int], stemmers: Mapping[str, Callable]
) -> tuple[str, dict]:
    """How often a form with diacritics and the same form typed in plain
    ASCII get one stem: what a search needs when some text has its
    diacritics and some (or the query) does not."""
    forms = sorted(form for form in gold if DIACRITICS & set(form))
    typed = [strip_diacritics(form) for form in forms]
    weights = [text_counts.get(form, 0) for form in forms]
    found = {"forms": len(forms), "methods": {}}
    for name, stem_all in stemmers.items():
        same = [a == b for a, b in zip(stem_all(forms), stem_all(typed), strict=True)]
        weighted = sum(weight for weight, alike in zip(weights, same, strict=True) if alike) / sum(weights)
        found["methods"][name] = {"forms": sum(same) / len(same), "by the text": weighted}
    return (
        "### A form and its plain-ASCII typing get the same stem\n\n"
        f"Over the {len(forms):,} gold forms that hold č, ć, š, ž or đ; figures in %.\n\n"
        + typed_alike_table({"typed alike": found})
    ), found


def typed_alike_table(results: Mapping) -> str:
    lines = ["| method | forms with diacritics | weighted by the running text |", "| --- | ---: | ---: |"]
    for name, found in results["typed alike"]["methods"].items():
        lines.append(f"| {name} | {percent(found['forms'])} | {percent(found['by the text'])} |")
    return "\n".join(lines)


SPELLING_REPAIR_ROWS = {
    "word forms": "distinct forms of the hunspell dictionary (its every third form: `hr-wordforms.txt`)",
    "running text": "tokens of the running text",
}


def spelling_repair(word_forms: Path, text_counts: Mapping[str, int]) -> tuple[str, dict]:
    """How often the spelling repair gives a correctly written ASCII word a
    diacritic it did not have: words of a spelling dictionary, and the
    tokens of a running text that already has its diacritics."""
    import korvel

    def gains(word: str) -> bool:
        return not DIACRITICS & set(word) and bool(DIACRITICS & set(korvel.stem(word)))

    found = {}
    if not word_forms.is_file():
        print(f"note: {word_forms} is missing, so its row is left out", file=sys.stderr)
    else:
        ascii_forms = [form for form in read_text(word_forms).split("\n") if form.isascii() and form]
        found["word forms"] = {"count": len(ascii_forms), "share": sum(map(gains, ascii_forms)) / len(ascii_forms)}
    ascii_tokens = {token: count for token, count in text_counts.items() if token.isascii() and token.isalpha()}
    total = sum(ascii_tokens.values())
    gained = sum(count for token, count in ascii_tokens.items() if gains(token))
    found["running text"] = {"count": total, "share": gained / total}
    text = "### Spelling repair on text that already has its diacritics\n\n"
    return text + spelling_repair_table({"spelling repair": found}), found


def spelling_repair_table(results: Mapping) -> str:
    lines = [
        "| words (plain ASCII only, correctly spelled) | count | stem gains a diacritic |",
        "| --- | ---: | ---: |",
    ]
    for key, found in results["spelling repair"].items():
        lines.append(f"| {SPELLING_REPAIR_ROWS[key]} | {found['count']:,} | {percent(found['share'])} % |")
    return "\n".join(lines)


QUERY_TYPINGS = ("as written", "in ASCII")
DOCUMENT_TYPINGS = ("as written", "in ASCII", "half in ASCII")
HEADLINE_CELL = ("in ASCII", "half in ASCII")


def search_task(
    tokens: list[str],
    gold: Mapping[str, str],
    leave_out: str,
    stemmers: Mapping[str, Callable],
    size: int = 50,
    query_count: int = 3000,
    seed: int = 1,
) -> tuple[str, dict]:
    """Boolean matching of one-word queries against pseudo-documents, for
    every typing of the queries and of the documents, with two designs of
    the queries: distinct tokens drawn at random, and every lemma queried by
    its most frequent form."""
    documents = cut_documents(tokens, size)
    relevant = relevant_documents(documents, gold)
    typed = typed_documents(documents, seed)
    designs = {
        DRAWN: sample_queries(documents, gold, leave_out, query_count, seed),
        FREQUENT: frequent_form_queries(documents, gold, collections.Counter(tokens), leave_out),
    }
    base = next(iter(stemmers))
    found, sizes = {}, {"documents": len(documents), "tokens a document": size}
    can_rank = importlib.util.find_spec("bm25s") is not None
    if not can_rank:
        print("note: bm25s is not installed, so the ranked search is left out (pip install bm25s)", file=sys.stderr)
    out = ["### A search task: one-word queries matched against pseudo-documents", ""]
    for design, queries in designs.items():
        lemmas = [gold[query] for query in queries]
        grid, differences, samples = search_grid(stemmers, typed, queries, lemmas, relevant)
        ranked, ranked_samples = ({}, {})
        if can_rank:
            ranked, ranked_samples = ranked_grid(stemmers, typed, queries, lemmas, relevant)
        found[design] = {
            "grid": grid,
            "differences": differences,
            "ranked": ranked,
            "paired": paired_all(grid, samples, ranked, ranked_samples),
        }
        wanted = statistics.mean(len(relevant[lemma]) for lemma in lemmas)
        if design == DRAWN:
            sizes |= {"queries": len(queries), "relevant documents a query": round(wanted, 1)}
            out.append(
                f"{len(documents):,} pseudo-documents of {size} tokens, cut in order from the running text (its "
                "tokens lower-cased, without edge punctuation, punctuation-only tokens dropped); "
                f"{len(queries):,} one-word queries, distinct tokens drawn at random (seed {seed}) from those the "
                f"gold covers, no form of *{leave_out}* among them. A document is relevant to a query when it "
                f"holds a form of the query's lemma ({wanted:.1f} relevant documents a query on average), and it "
                "is returned when it holds a token with the query's stem. This is boolean matching, not ranked "
                "search. Precision, recall and F1 are micro-averaged over the queries, F1 with a 95 % bootstrap "
                "interval (1,000 resamples of the queries). Half in ASCII: a random half of the documents typed "
                "in plain ASCII. Figures in %."
            )
        else:
            sizes["frequent-form queries"] = len(queries)
            sizes["relevant documents a frequent-form query"] = round(wanted, 1)
            out += [
                "",
                "#### Queries made of each lemma's most frequent form",
                "",
                f"The same documents; {len(queries):,} queries, one for every lemma whose forms the documents hold "
                f"(but *{leave_out}*), each its form most frequent in the running text (ties to the first in "
                f"alphabetical order): {wanted:.1f} relevant documents a query on average. A user types the "
                "common form of a word, and a lemma with many forms is asked for once, not once a form.",
            ]
        out += search_tables(grid, differences, base)
        if ranked:
            out += ["", f"Ranked with BM25 (bm25s), {design}:", "", ranked_table(ranked, base)]
    return "\n".join(out), {"designs": found, "base": base, "sizes": sizes}


RANKED_CELLS = (("as written", "as written"), HEADLINE_CELL)
RANKED_MEASURES = ("nDCG@10", "MRR")


def ranked_grid(
    stemmers: Mapping[str, Callable],
    typed: Mapping[str, list[list[str]]],
    queries: list[str],
    lemmas: list[str],
    relevant: Mapping[str, set[int]],
) -> tuple[dict, dict]:
    """Each method's mean nDCG@10 and MRR in the cells RANKED_CELLS names,
    each with a 95 % bootstrap interval, and the resampled means (paired
    across methods, as for F1)."""
    query_typings = {"as written": queries, "in ASCII": fold_all(queries)}
    grid: dict[str, dict] = {}
    samples: dict[str, dict] = {}
    for name, stem_all in stemmers.items():
        grid[name], samples[name] = {}, {}
        for cell in RANKED_CELLS:
            per_query = ranked_scores(stem_all, typed[cell[1]], query_typings[cell[0]], lemmas, relevant)
            grid[name][cell], samples[name][cell] = {}, {}
            for measure, values in zip(RANKED_MEASURES, zip(*per_query, strict=True), strict=True):
                values = list(values)
                drawn = bootstrap_means(values)
                low, high = interval(drawn)
                grid[name][cell][measure] = {"value": statistics.fmean(values), "low": low, "high": high}
                samples[name][cell][measure] = drawn
    return grid, samples


def paired_all(grid: Mapping, samples: Mapping, ranked: Mapping, ranked_samples: Mapping) -> dict:
    """Every pair of methods compared in the ranked cells on F1 and on the
    ranked measures: the first less the second (in the methods' order),
    with the 95 % interval of the paired resamples, keyed "A less B"."""
    names = list(grid)
    found: dict[str, dict] = {}
    for cell in RANKED_CELLS:
        key = " × ".join(cell)
        found[key] = {}
        for at, first in enumerate(names):
            for second in names[at + 1 :]:
                figures = {}
                difference = grid[first][cell].f1 - grid[second][cell].f1
                low, high = interval([a - b for a, b in zip(samples[first][cell], samples[second][cell], strict=True)])
                figures["F1"] = {"difference": difference, "low": low, "high": high}
                for measure in RANKED_MEASURES if ranked else ():
                    difference = ranked[first][cell][measure]["value"] - ranked[second][cell][measure]["value"]
                    ours, theirs = ranked_samples[first][cell][measure], ranked_samples[second][cell][measure]
                    low, high = interval([a - b for a, b in zip(ours, theirs, strict=True)])
                    figures[measure] = {"difference": difference, "low": low, "high": high}
                found[key][f"{first} less {second}"] = figures
    return found


def paired(results: Mapping, design: str, cell: str, first: str, second: str, measure: str) -> dict:
    """The saved paired difference of `first` less `second`, whichever
    order the two were saved in."""
    found = results["paired"][design][cell]
    if f"{first} less {second}" in found:
        return found[f"{first} less {second}"][measure]
    figures = found[f"{second} less {first}"][measure]
    return {"difference": 0.0 - figures["difference"], "low": 0.0 - figures["high"], "high": 0.0 - figures["low"]}


def ranked_table(ranked: Mapping, base: str) -> str:
    """Each method's nDCG@10 and MRR in the ranked cells, with intervals."""
    columns = [f"queries {q} × documents {d}: {m} [95 %]" for q, d in RANKED_CELLS for m in RANKED_MEASURES]
    lines = [f"| method | {' | '.join(columns)} |", "| --- |" + " ---: |" * len(columns)]
    for name, cells in ranked.items():
        row = []
        for cell in RANKED_CELLS:
            for measure in RANKED_MEASURES:
                figure = cells[cell][measure]
                row.append(f"{percent(figure['value'])} [{percent(figure['low'])}, {percent(figure['high'])}]")
        lines.append(f"| {name} | " + " | ".join(row) + " |")
    return "\n".join(lines)


DRAWN = "drawn tokens"
FREQUENT = "most frequent forms"


def frequent_form_queries(
    documents: list[list[str]], gold: Mapping[str, str], counts: Mapping[str, int], leave_out: str
) -> list[str]:
    """One query a lemma whose forms the documents hold, none for the lemma
    `leave_out`: its form that `counts` (the running text's) holds most
    often, a tie going to the first in alphabetical order; in the order of
    the lemmas."""
    best: dict[str, str] = {}
    for token in sorted({token for document in documents for token in document if token in gold}):
        lemma = gold[token]
        if lemma != leave_out and (lemma not in best or counts.get(token, 0) > counts.get(best[lemma], 0)):
            best[lemma] = token
    return [best[lemma] for lemma in sorted(best)]


def search_grid(
    stemmers: Mapping[str, Callable],
    typed: Mapping[str, list[list[str]]],
    queries: list[str],
    lemmas: list[str],
    relevant: Mapping[str, set[int]],
) -> tuple[dict[str, dict[tuple[str, str], Search]], dict[str, dict[tuple[str, str], Difference]], dict]:
    """Each method's scores in every cell of query and document typing, its
    F1 less the first method's, paired on the same resamples, and the
    resampled F1s themselves."""
    query_typings = {"as written": queries, "in ASCII": fold_all(queries)}
    grid: dict[str, dict[tuple[str, str], Search]] = {}
    samples: dict[str, dict[tuple[str, str], list[float]]] = {}
    for name, stem_all in stemmers.items():
        grid[name], samples[name] = {}, {}
        for query_typing in QUERY_TYPINGS:
            for document_typing in DOCUMENT_TYPINGS:
                counts = match_counts(stem_all, typed[document_typing], query_typings[query_typing], lemmas, relevant)
                cell = (query_typing, document_typing)
                samples[name][cell] = bootstrap_f1s(counts)
                grid[name][cell] = search_scores(counts, samples[name][cell])
    base = next(iter(stemmers))
    differences = {
        name: {
            cell: paired_difference(found, samples[name][cell], grid[base][cell], samples[base][cell])
            for cell, found in cells.items()
        }
        for name, cells in grid.items()
    }
    return grid, differences, samples


def search_tables(
    grid: Mapping[str, Mapping[tuple[str, str], Search]], differences: Mapping[str, Mapping], base: str
) -> list[str]:
    out = []
    for query_typing in QUERY_TYPINGS:
        columns = " | ".join(f"documents {typing}: P / R / F1 [95 %]" for typing in DOCUMENT_TYPINGS)
        out += ["", f"Queries {query_typing}:", "", f"| method | {columns} |", "| --- |" + " ---: |" * 3]
        for name in grid:
            cells = []
            for typing in DOCUMENT_TYPINGS:
                found = grid[name][(query_typing, typing)]
                cells.append(
                    f"{percent(found.precision)} / {percent(found.recall)} / {percent(found.f1)} "
                    f"[{percent(found.f1_low)}, {percent(found.f1_high)}]"
                )
            out.append(f"| {name} | " + " | ".join(cells) + " |")
    columns = " | ".join(f"queries {query} × documents {document}" for query, document in grid[base])
    out += [
        "",
        f"F1 less {base}'s on the same queries, with a 95 % interval from the same resamples (paired):",
        "",
        f"| method | {columns} |",
        "| --- |" + " ---: |" * len(grid[base]),
    ]
    for name, cells in differences.items():
        out.append(
            f"| {name} | "
            + " | ".join(f"{signed(d.f1)} [{signed(d.low)}, {signed(d.high)}]" for d in cells.values())
            + " |"
        )
    return out


def signed(value: float) -> str:
    return f"{100 * value:+.1f}"


YARDSTICK = "str.lower"


def time_methods(stemmers: Mapping[str, Callable], tokens: list[str], rounds: int = 5) -> dict[str, dict]:
    """Nanoseconds a token for each method to stem the whole list, folding
    included, the median of `rounds` interleaved rounds (each round runs
    every method once, in turn, after the yardstick, str.lower on every
    token); and the method's time as a ratio to the yardstick's in the same
    round, the median with the lowest and highest of the rounds. Times
    depend on the processor and the load; the ratios travel better."""
    timed = {YARDSTICK: lambda words: list(map(str.lower, words)), **stemmers}
    times: dict[str, list[float]] = {name: [] for name in timed}
    for _ in range(rounds):
        for name, stem_all in timed.items():
            start = time.perf_counter()
            stem_all(tokens)
            times[name].append(time.perf_counter() - start)
    found = {}
    for name, taken in times.items():
        ratios = [method / yardstick for method, yardstick in zip(taken, times[YARDSTICK], strict=True)]
        found[name] = {
            "ns a token": 1e9 * statistics.median(taken) / len(tokens),
            "to str.lower": statistics.median(ratios),
            "to str.lower, lowest": min(ratios),
            "to str.lower, highest": max(ratios),
        }
    return found


def processor() -> str | None:
    """The processor's model name, as /proc/cpuinfo gives it (None where
    there is no such file)."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return None


AGGRESSIVE, CONSERVATIVE = "korvel aggressive", "korvel conservative"
SNOWBALL = "Snowball Serbian (PyStemmer)"
GOLD_SIZES = (640_000, 320_000, 160_000, 80_000, 46_000, 20_000)


def lemma_sample(gold: Mapping[str, str], forms: int, seed: int) -> dict[str, str]:
    """A smaller gold: whole lemmas, drawn at random with all their forms,
    until at least `forms` forms are drawn."""
    by_lemma: dict[str, list[str]] = collections.defaultdict(list)
    for form, lemma in gold.items():
        by_lemma[lemma].append(form)
    lemmas = sorted(by_lemma)
    random.Random(seed).shuffle(lemmas)
    sample: dict[str, str] = {}
    for lemma in lemmas:
        if len(sample) >= forms:
            break
        sample |= dict.fromkeys(by_lemma[lemma], lemma)
    return sample


def by_gold_size(
    gold: Mapping[str, str],
    text_counts: Mapping[str, int],
    stems: Mapping[str, Mapping[str, str]],
    sizes: Iterable[int] = GOLD_SIZES,
    draws: int = 5,
) -> tuple[str, dict]:
    """F1 over distinct forms on smaller golds cut from this one: whole
    lemmas drawn at random to each size (`draws` draws a size, seeds 1 on,
    the mean with the lowest and highest), and the gold's forms that the
    running text holds, each weighing 1. Over forms, the pairs of forms of
    different lemmas grow with the square of the gold's size and the pairs
    within a lemma only in proportion to it, so the figures over forms, and
    the gap between two methods, depend on the gold's size."""
    variants: dict[str, list[dict[str, str]]] = {f"{len(gold):,} forms (the whole gold)": [dict(gold)]}
    for size in sizes:
        if size < len(gold):
            drawn = [lemma_sample(gold, size, seed) for seed in range(1, draws + 1)]
            variants[f"lemmas drawn to {size:,} forms"] = drawn
    variants["the forms of the running text"] = [{form: lemma for form, lemma in gold.items() if form in text_counts}]
    found: dict[str, dict] = {}
    for variant, golds in variants.items():
        f1s = {name: [score(stems[name], sample).f1 for sample in golds] for name in stems}
        found[variant] = {
            "forms": round(statistics.mean(map(len, golds))),
            "lemmas": round(statistics.mean(len(set(sample.values())) for sample in golds)),
            "draws": len(golds),
            "F1": {name: {"mean": statistics.mean(v), "low": min(v), "high": max(v)} for name, v in f1s.items()},
            "gap": {
                other: {
                    "mean": statistics.mean(s - o for s, o in zip(f1s[SNOWBALL], f1s[other], strict=True)),
                    "low": min(s - o for s, o in zip(f1s[SNOWBALL], f1s[other], strict=True)),
                    "high": max(s - o for s, o in zip(f1s[SNOWBALL], f1s[other], strict=True)),
                }
                for other in (AGGRESSIVE, CONSERVATIVE)
                if SNOWBALL in f1s and other in f1s
            },
        }

    def spread(figure: Mapping[str, float], show: Callable[[float], str]) -> str:
        if figure["low"] == figure["high"]:
            return show(figure["mean"])
        return f"{show(figure['mean'])} ({show(figure['low'])}–{show(figure['high'])})"

    names = list(stems)
    gaps = [f"{SNOWBALL} less {other}" for other in (AGGRESSIVE, CONSERVATIVE) if SNOWBALL in stems]
    lines = [
        "| gold | forms | lemmas | " + " | ".join(names + gaps) + " |",
        "| --- | ---: | ---: |" + " ---: |" * (len(names) + len(gaps)),
    ]
    for variant, figures in found.items():
        cells = [spread(figures["F1"][name], percent) for name in names]
        cells += [spread(gap, signed) for gap in figures["gap"].values()]
        lines.append(f"| {variant} | {figures['forms']:,} | {figures['lemmas']:,} | " + " | ".join(cells) + " |")
    text = (
        "### Conflation F1 over forms and the size of the gold\n\n"
        f"The gold with its diacritics, and smaller golds cut from it: whole lemmas drawn at random, with all "
        f"their forms, to each size ({draws} draws a size: the mean, and the lowest and highest in brackets), "
        "and the gold's forms that the running text holds, each weighing 1. The gap is Snowball's F1 less "
        "korvel's. Figures in %.\n\n" + "\n".join(lines)
    )
    return text, found


def mode_verdicts(
    conditions: Mapping[str, Condition], search: Mapping, heaviest: str
) -> tuple[str, list[dict[str, object]]]:
    """korvel's two modes side by side on every measure, and which is the
    better on each: for search, where the paired 95 % interval of the
    difference leaves out 0; for conflation, which has no interval, where
    the difference shows at one decimal."""
    rows: list[dict[str, object]] = []

    def add(measure: str, aggressive: float, conservative: float, low: float | None, high: float | None) -> None:
        difference = conservative - aggressive
        if low is not None:
            better = CONSERVATIVE if low > 0 else AGGRESSIVE if high < 0 else "neither"
        else:
            better = "neither" if round(100 * difference, 1) == 0 else CONSERVATIVE if difference > 0 else AGGRESSIVE
        rows.append(
            {
                "measure": measure,
                AGGRESSIVE: aggressive,
                CONSERVATIVE: conservative,
                "conservative less aggressive": difference,
                "low": low,
                "high": high,
                "better": better,
            }
        )

    for title, found in conditions.items():
        weighted = (("over forms", found.forms), ("by the text", found.text))
        weighted += ((f"by the text without {heaviest}", found.text_without),)
        for how, scores in weighted:
            fields = ("precision", "recall", "f1") if how == "over forms" else ("f1",)
            for field in fields:
                label = {"precision": "P", "recall": "R", "f1": "F1"}[field]
                add(
                    f"conflation {label}, {title}, {how}",
                    getattr(scores[AGGRESSIVE], field),
                    getattr(scores[CONSERVATIVE], field),
                    None,
                    None,
                )
    for design, found in search["designs"].items():
        for cell, aggressive in found["grid"][AGGRESSIVE].items():
            difference = found["differences"][CONSERVATIVE][cell]
            add(
                f"search F1, {design}, queries {cell[0]} × documents {cell[1]}",
                aggressive.f1,
                found["grid"][CONSERVATIVE][cell].f1,
                difference.low,
                difference.high,
            )
    wins = collections.Counter(row["better"] for row in rows)
    text = (
        "### The two modes, measure by measure\n\n"
        "Better: for search, the mode whose paired interval of the difference leaves out 0 (neither when it "
        "holds 0); for conflation, which has no interval, the mode ahead at one decimal. "
        f"Aggressive is better on {wins[AGGRESSIVE]} measures, conservative on {wins[CONSERVATIVE]}, neither "
        f"on {wins['neither']}. Figures in %.\n\n" + modes_table(rows)
    )
    return text, rows


def modes_table(rows: Iterable[Mapping]) -> str:
    """The two modes measure by measure, from the rows mode_verdicts gives
    (and the tool saves under "modes")."""
    lines = [
        "| measure | aggressive | conservative | conservative less aggressive [95 %, paired] | better |",
        "| --- | ---: | ---: | ---: | --- |",
    ]
    for row in rows:
        interval_text = "" if row["low"] is None else f" [{signed(row['low'])}, {signed(row['high'])}]"
        better = row["better"].removeprefix("korvel ")
        lines.append(
            f"| {row['measure']} | {percent(row[AGGRESSIVE])} | {percent(row[CONSERVATIVE])} | "
            f"{signed(row['conservative less aggressive'])}{interval_text} | {better} |"
        )
    return "\n".join(lines)


def measured_commit() -> tuple[str | None, bool | None]:
    """The commit of the checkout measured, and whether its tracked files
    are as committed (None for both outside a git checkout)."""
    try:
        commit = subprocess.run(
            ["git", "-C", str(REPO), "rev-parse", "HEAD"], capture_output=True, text=True, check=True
        ).stdout.strip()
        changed = subprocess.run(
            ["git", "-C", str(REPO), "status", "--porcelain", "--untracked-files=no"],
            capture_output=True,
            text=True,
            check=True,
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None, None
    return commit, not changed


# The key of each design of the queries in the saved figures, and of its
# ranked figures.
DESIGN_KEYS = {"drawn tokens": "search", "most frequent forms": "search, most frequent forms"}
RANKED_KEYS = {"search": "ranked search", "search, most frequent forms": "ranked search, most frequent forms"}

# The saved search figures of each design of the queries, and the key of
# their differences from the base method.
SEARCH_DIFFERENCES = {
    "search": "search less {base}",
    "search, most frequent forms": "search, most frequent forms, less {base}",
}


def search_table(results: Mapping, design: str) -> str:
    """Each method's search F1 for one design of the queries ("search", the
    drawn tokens, or "search, most frequent forms"), where queries and
    documents are typed alike and in the headline cell, beside its
    difference from the base method."""
    base = results["search base"]
    cells = ("as written × as written", " × ".join(HEADLINE_CELL))
    columns = [
        f"queries {cell.replace(' × ', ' × documents ')}: F1 [95 %] | less {base} [95 %, paired]" for cell in cells
    ]
    lines = [f"| method | {' | '.join(columns)} |", "| --- | ---: | ---: | ---: | ---: |"]
    for name, found in results["methods"].items():
        row = []
        for cell in cells:
            search, less = found[design][cell], found[SEARCH_DIFFERENCES[design].format(base=base)][cell]
            row.append(f"{percent(search['f1'])} [{percent(search['f1_low'])}, {percent(search['f1_high'])}]")
            row.append(f"{signed(less['f1'])} [{signed(less['low'])}, {signed(less['high'])}]")
        lines.append(f"| {name} | " + " | ".join(row) + " |")
    return "\n".join(lines)


GOLD_SIZE_METHODS = (AGGRESSIVE, CONSERVATIVE, SNOWBALL, "first five characters")


def gold_size_table(results: Mapping) -> str:
    """F1 over forms on the whole gold and on the smaller golds cut from it:
    the mean of the draws, and for the gaps the lowest and highest too."""
    found = results["conflation F1 over forms by gold size"]
    names = [name for name in GOLD_SIZE_METHODS if name in results["methods"]]
    gaps = list(next(iter(found.values()))["gap"])
    header = " | ".join(names + [f"Snowball less {name.removeprefix('korvel ')}" for name in gaps])
    lines = [f"| gold | forms | lemmas | {header} |", "| --- | ---: | ---: |" + " ---: |" * (len(names) + len(gaps))]
    for variant, figures in found.items():
        cells = [percent(figures["F1"][name]["mean"]) for name in names]
        for name in gaps:
            gap = figures["gap"][name]
            spread = "" if gap["low"] == gap["high"] else f" ({signed(gap['low'])} to {signed(gap['high'])})"
            cells.append(signed(gap["mean"]) + spread)
        lines.append(f"| {variant} | {figures['forms']:,} | {figures['lemmas']:,} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


SECOND = "second gold"


def docs_tables(results: Mapping) -> dict[str, str]:
    """Every table the docs show, by the name its markers give it, each
    rendered from the saved figures alone; a table that depends on the gold
    has its twin for the second gold (", second gold") when there is one."""
    tables = {}
    golds = [("", results)] + ([(f", {SECOND}", results[SECOND])] if SECOND in results else [])
    for suffix, found in golds:
        timed = {**found, "timing": results.get("timing")}
        tables[f"headline{suffix}"] = headline_table(timed)
    for suffix, found in golds:
        tables[f"search, drawn tokens{suffix}"] = search_table(found, "search")
    for suffix, found in golds:
        tables[f"search, most frequent forms{suffix}"] = search_table(found, "search, most frequent forms")
    for suffix, found in golds:
        if "ranked search" in next(iter(found["methods"].values())):  # saved where bm25s was installed
            tables[f"ranked{suffix}"] = ranked_docs_table(found)
    for suffix, found in golds:
        tables[f"gold size{suffix}"] = gold_size_table(found)
    for suffix, found in golds:
        tables[f"modes{suffix}"] = modes_table(found["modes"])
    for suffix, found in golds:
        tables[f"typed alike{suffix}"] = typed_alike_table(found)
    tables["spelling repair"] = spelling_repair_table(results)
    return tables


def ranked_docs_table(results: Mapping) -> str:
    """Each method's ranked figures in the headline cell, for both designs
    of the queries: nDCG@10 and MRR with their 95 % intervals, and each less
    the base method's with the paired interval."""
    base = results["search base"]
    cell = " × ".join(HEADLINE_CELL)
    columns = []
    for design in ("drawn tokens", "most frequent forms"):
        for measure in RANKED_MEASURES:
            columns += [f"{design}: {measure} [95 %]", f"less {base} [95 %, paired]"]
    lines = [f"| method | {' | '.join(columns)} |", "| --- |" + " ---: |" * len(columns)]
    for name, found in results["methods"].items():
        row = []
        for key in DESIGN_KEYS.values():
            for measure in RANKED_MEASURES:
                figure = found[RANKED_KEYS[key]][cell][measure]
                row.append(f"{percent(figure['value'])} [{percent(figure['low'])}, {percent(figure['high'])}]")
                if name == base:
                    row.append("")
                else:
                    less = paired(results, key, cell, name, base, measure)
                    row.append(f"{signed(less['difference'])} [{signed(less['low'])}, {signed(less['high'])}]")
        lines.append(f"| {name} | " + " | ".join(row) + " |")
    return "\n".join(lines)


def timing_cells(results: Mapping, name: str) -> str:
    """A method's ns a token and its time as a ratio to str.lower's."""
    found = results["timing"]["methods"][name]
    return f"{found['ns a token']:.0f} | {found['to str.lower']:.2f}"


def headline_table(results: Mapping) -> str:
    """The headline table, from the figures the tool saves, with the
    yardstick's row last."""
    query_typing, document_typing = HEADLINE_CELL
    heaviest = results["heaviest lemma"]
    lines = [
        "| method | one spelling: F1 over forms | one spelling: F1 by the text, without "
        f"*{heaviest}* | mixed spelling: F1 over forms | search, queries {query_typing} × documents "
        f"{document_typing}: F1 [95 %] | the same, less {results['search base']}'s [95 %, paired] | "
        "ns a token | × str.lower |",
        "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    cell = f"{query_typing} × {document_typing}"
    for name, found in results["methods"].items():
        search, less = found["search"][cell], found[f"search less {results['search base']}"][cell]
        lines.append(
            f"| {name} | {percent(found['one spelling F1'])} | {percent(found['one spelling F1 by the text without'])}"
            f" | {percent(found['mixed spelling F1'])} | {percent(search['f1'])} [{percent(search['f1_low'])}, "
            f"{percent(search['f1_high'])}] | {signed(less['f1'])} [{signed(less['low'])}, {signed(less['high'])}]"
            f" | {timing_cells(results, name)} |"
        )
    lines.append(f"| {YARDSTICK} (the yardstick) | | | | | | {timing_cells(results, YARDSTICK)} |")
    return "\n".join(lines)


# The methods the README's short table of choices compares.
CHOICES = (
    "korvel aggressive",
    "korvel conservative",
    "fold then korvel aggressive",
    "Snowball Serbian (PyStemmer)",
    "fold then Snowball Serbian",
    FOLD_ALONE,
    SIMPLEMMA,
    SPACY_TOLERANT,
)


def choice_table(results: Mapping) -> str:
    """The README's short table of which method to use, from the figures the
    tool saves: on both golds (first / second), F1 over forms, and in the
    headline cell search F1 for both designs of the queries and ranked
    nDCG@10 for the drawn ones; then the time as a ratio to str.lower. A
    method one gold cannot score shows a dash there, and so does a figure
    the run did not measure (ranked, without bm25s)."""
    cell = " × ".join(HEADLINE_CELL)
    golds = (results, results[SECOND])
    lines = [
        "| method | F1 over forms | search F1, drawn tokens | search F1, frequent forms | ranked nDCG@10, drawn tokens "
        "| × str.lower |",
        "| --- | ---: | ---: | ---: | ---: | ---: |",
    ]

    def both(figure: Callable[[Mapping], float | None]) -> str:
        shown = [figure(found["methods"][name]) if name in found["methods"] else None for found in golds]
        return " / ".join("—" if value is None else percent(value) for value in shown)

    def ranked(method: Mapping) -> float | None:  # saved where bm25s was installed
        return method["ranked search"][cell]["nDCG@10"]["value"] if "ranked search" in method else None

    for name in CHOICES:
        if not any(name in found["methods"] for found in golds):
            continue
        lines.append(
            f"| {name} | {both(lambda m: m['one spelling F1'])} | {both(lambda m: m['search'][cell]['f1'])}"
            f" | {both(lambda m: m['search, most frequent forms'][cell]['f1'])}"
            f" | {both(ranked)}"
            f" | {results['timing']['methods'][name]['to str.lower']:.2f} |"
        )
    yardstick = results["timing"]["methods"][YARDSTICK]["to str.lower"]
    lines.append(f"| {YARDSTICK} (the yardstick) | | | | | {yardstick:.2f} |")
    return "\n".join(lines)


# A claim of the advice, as the pages write it in a comment under the
# sentence it backs: <!-- claim: A > B | WHERE --> (A ahead of B), A < B
# (behind) or A ~ B (no ranking), and after a second bar "first gold" or
# "second gold" where only one gold can score a method. WHERE is a paired
# comparison, "DESIGN; CELL; MEASURE" (search; in ASCII × half in ASCII;
# nDCG@10), or a method's saved figure ("one spelling F1", or "to str.lower"
# for the time, which no gold changes).
CLAIM = re.compile(r"<!-- claim: (.+?) ([<>~]) (.+?) \| (.+?)(?: \| (first gold|second gold))? -->")


def claim_problem(results: Mapping, claim: str) -> str | None:
    """Why a claim (the text of its comment) does not hold in the saved
    figures, or None when it holds. Ahead: the paired 95 % interval of the
    difference above 0 on every gold named (both by default), or for a
    figure without an interval, the larger at one decimal on each. No
    ranking: the interval holds 0 on some gold, or the order differs between
    the golds."""
    match = CLAIM.fullmatch(claim)
    if match is None:
        return f"{claim!r} is not a claim: <!-- claim: A > B | WHERE [| first gold|second gold] -->"
    first, relation, second, where, only = match.groups()
    golds = {"first gold": results, "second gold": results[SECOND]}
    if only:
        golds = {only: golds[only]}
    signs = []
    for gold, found in golds.items():
        if where == "to str.lower":
            timing = results["timing"]["methods"]
            low = high = round(timing[first][where], 2) - round(timing[second][where], 2)
        elif ";" in where:
            design, cell, measure = (part.strip() for part in where.split(";"))
            figures = paired(found, design, cell, first, second, measure)
            low, high = figures["low"], figures["high"]
        elif where in found["methods"][first]:
            shown = [round(100 * found["methods"][name][where], 1) for name in (first, second)]
            low = high = shown[0] - shown[1]
        else:
            return f"{claim}: no figure {where!r} (a paired one is DESIGN; CELL; MEASURE)"
        signs.append((gold, 1 if low > 0 else -1 if high < 0 else 0))
    wanted = {">": 1, "<": -1}.get(relation)
    if wanted is not None:
        wrong = [gold for gold, sign in signs if sign != wanted]
        return f"{claim}: not so on the {' and the '.join(wrong)}" if wrong else None
    if all(sign == signs[0][1] != 0 for _, sign in signs):
        return f"{claim}: the order holds on every gold, with margin"
    return None


def gather_results(
    written: Condition,
    typed: Condition,
    mixed: Condition,
    search: Mapping,
    timings: Mapping[str, float],
    sizes: Mapping,
    gold_sizes: Mapping,
    modes: list,
    provenance: Mapping,
    gold: Mapping,
    alike: Mapping,
    repair: Mapping,
) -> dict:
    """The figures the docs cite, in the form the tool saves them."""
    base = search["base"]
    drawn, frequent = search["designs"][DRAWN], search["designs"][FREQUENT]

    def cells(found: Mapping) -> dict:
        return {f"{query} × {document}": vars(figures) for (query, document), figures in found.items()}

    def searches(name: str) -> dict:
        saved = {}
        for key, found in (("search", drawn), ("search, most frequent forms", frequent)):
            saved[key] = cells(found["grid"][name])
            saved[SEARCH_DIFFERENCES[key].format(base=base)] = cells(found["differences"][name])
            if found["ranked"]:
                ranked = found["ranked"][name]
                saved[RANKED_KEYS[key]] = {" × ".join(cell): figures for cell, figures in ranked.items()}
        return saved

    return {
        **provenance,
        "gold": {**gold, "text tokens": written.tokens, "text tokens it covers": written.covered},
        "heaviest lemma": written.heaviest,
        "heaviest lemma share": written.heaviest_share,
        "search base": base,
        "sizes": dict(sizes),
        "methods": {
            name: {
                "one spelling P": written.forms[name].precision,
                "one spelling R": written.forms[name].recall,
                "one spelling F1": written.forms[name].f1,
                "one spelling F1 by the text": written.text[name].f1,
                "one spelling F1 by the text without": written.text_without[name].f1,
                **({"typed in ASCII F1": typed.forms[name].f1} if name in typed.forms else {}),
                "mixed spelling F1": mixed.forms[name].f1,
                **searches(name),
                "ns a token": timings[name]["ns a token"],
                "to str.lower": timings[name]["to str.lower"],
            }
            for name in written.forms
        },
        "paired": {key: search["designs"][design]["paired"] for design, key in DESIGN_KEYS.items()},
        "conflation F1 over forms by gold size": dict(gold_sizes),
        "modes": modes,
        "typed alike": alike,
        "spelling repair": repair,
    }


def shown_path(path: Path) -> str:
    """A path as the saved figures name it: from the checkout's top when it
    lies inside it, else its file name alone."""
    try:
        return path.resolve().relative_to(REPO).as_posix()
    except ValueError:
        return path.name


def default_gold() -> Path:
    try:
        import spacy_lookups_data
    except ImportError:
        raise SystemExit("needs spacy-lookups-data (pip install spacy-lookups-data), or --gold FILE") from None
    return Path(spacy_lookups_data.__file__).parent / "data" / "hr_lemma_lookup.json.gz"


def measure_gold(
    name: str,
    path: Path,
    tokens: list[str],
    counts: collections.Counter[str],
    stripped_counts: collections.Counter[str],
    stemmers: Mapping[str, Callable],
) -> dict:
    """Every measure of the stemmers against one gold, its tables printed;
    what gather_results needs, by name."""
    gold, dropped = load_gold(path)
    print(f"## Against {name}\n")
    print(f"gold: {len(gold):,} forms kept of {len(gold) + sum(dropped.values()):,}; left out:")
    for reason, count in dropped.most_common():
        print(f"- {count:,} forms that {reason}")
    stripped, ambiguous = stripped_gold(gold)
    print(f"- without diacritics, {ambiguous:,} typed forms stand for forms of more than one lemma and are left out")
    print()
    text, written = condition("The gold with its diacritics", gold, counts, stemmers)
    print(text)
    print()
    text, typed = condition("The gold typed without diacritics", stripped, stripped_counts, unfolded(stemmers))
    print(text)
    print()
    text, mixed = condition(
        "Mixed spelling: every form both as written and typed in plain ASCII (the text weighs each token once "
        "as written and once typed)",
        mixed_gold(gold),
        counts + stripped_counts,
        stemmers,
    )
    print(text)
    print()
    text, gold_sizes = by_gold_size(gold, counts, written.stems)
    print(text)
    print()
    text, alike = typed_alike(gold, counts, unfolded(stemmers))
    print(text)
    print()
    print(merges_report("the gold with its diacritics", gold, counts, written))
    print()
    text, search = search_task(tokens, gold, written.heaviest, stemmers)
    print(text)
    print()
    conditions = {"one spelling": written, "typed in ASCII": typed, "mixed spelling": mixed}
    text, modes = mode_verdicts(conditions, search, written.heaviest) if CONSERVATIVE in stemmers else ("", [])
    print(text)
    print()
    listed = {"forms listed": len(gold) + sum(dropped.values()), "forms": len(gold), "lemmas": len(set(gold.values()))}
    return {
        "written": written,
        "typed": typed,
        "mixed": mixed,
        "search": search,
        "gold_sizes": gold_sizes,
        "modes": modes,
        "gold": listed,
        "alike": alike,
    }


def read_table(path: Path) -> dict[str, str]:
    """A gold file as it stands (form: lemma), every form kept."""
    with gzip.open(path, "rt", encoding="utf-8") as source:
        return json.load(source)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gold", type=Path, help="a gzipped JSON object of form: lemma (default: spaCy's Croatian)")
    parser.add_argument(
        "--second-gold",
        type=Path,
        help="a second gold of the same form, from another lexicon (bench/second_gold.py builds one); the first "
        "gold's table is then a method too, scored against this one",
    )
    parser.add_argument(
        "--text", type=Path, help=f"running text, one token a line (default: {DEFAULT_TEXT.relative_to(REPO)})"
    )
    parser.add_argument(
        "--word-forms",
        type=Path,
        help=f"a spelling dictionary's forms (default: {DEFAULT_WORD_FORMS.relative_to(REPO)})",
    )
    parser.add_argument("--results", type=Path, help="also save the headline figures here, as JSON")
    arguments = parser.parse_args()
    arguments.text = arguments.text or DEFAULT_TEXT
    arguments.word_forms = arguments.word_forms or DEFAULT_WORD_FORMS
    commit, clean = measured_commit()  # before the long run, in which the checkout may change

    if not arguments.text.is_file():
        raise SystemExit(f"the running text {arguments.text} is missing (give another with --text FILE)")
    first_gold = arguments.gold or default_gold()
    running_text = read_text(arguments.text)
    raw = running_text.split()
    tokens = [token for token in map(normalise_token, raw) if token]
    print(f"running text: {len(raw):,} tokens, of which {len(raw) - len(tokens):,} are only punctuation and dropped")
    counts = collections.Counter(tokens)
    stripped_counts = collections.Counter()
    for token, count in counts.items():
        stripped_counts[strip_diacritics(token)] += count
    print()

    stemmers = methods()
    measured = {"first": measure_gold("the first gold", first_gold, tokens, counts, stripped_counts, stemmers)}
    every_method = stemmers
    if arguments.second_gold:
        every_method = methods(read_table(first_gold))
        measured["second"] = measure_gold(
            "the second gold", arguments.second_gold, tokens, counts, stripped_counts, every_method
        )
    text, repair = spelling_repair(arguments.word_forms, counts)
    print(text)
    print()
    timings = time_methods(every_method, tokens)
    command = os.environ.get("KORVEL_QUALITY_COMMAND") or shlex.join(["python3", "bench/quality.py", *sys.argv[1:]])
    provenance = {
        "command": command,
        "commit": commit,
        "tracked files as committed": clean,
        "processor": processor(),
        "running text": {
            "file": shown_path(arguments.text),
            "sha256": hashlib.sha256(running_text.encode("utf-8")).hexdigest(),
        },
    }

    def gathered(found: Mapping, extra: Mapping) -> dict:
        sizes = {**found["search"]["sizes"], "timed tokens": len(tokens)}
        return gather_results(
            found["written"],
            found["typed"],
            found["mixed"],
            found["search"],
            timings,
            sizes,
            found["gold_sizes"],
            found["modes"],
            extra,
            found["gold"],
            found["alike"],
            repair,
        )

    # Every method timed, the yardstick and the lemmatizers that only the
    # second gold scores too: ns a token, and the ratio to the yardstick.
    timing = {"yardstick": YARDSTICK, "rounds": 5, "methods": timings}
    results = gathered(measured["first"], {**provenance, "first gold": shown_path(first_gold), "timing": timing})
    if "second" in measured:
        results["second gold"] = gathered(measured["second"], {"gold file": shown_path(arguments.second_gold)})
    print(
        f"### The headline\n\nns a token: each method stems the running text's {len(tokens):,} tokens (as the "
        "measures take them) in one list, folding included; the median of 5 interleaved rounds, and as a ratio "
        f"to str.lower on the same tokens. Processor: {provenance['processor']}. Figures in %.\n"
    )
    print(headline_table(results))
    if arguments.results:
        arguments.results.write_text(json.dumps(results, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
