#!/usr/bin/env python3
"""Builds the quality run's second gold: Croatian forms with their lemmas,
from Apertium's Serbo-Croatian morphology, a lexicon made apart from
spaCy's lemma table (the first gold).

    lt-print GENERATOR.bin | python3 bench/second_gold.py OUT.json.gz

GENERATOR.bin is the Croatian generator of the Debian package
apertium-hbs-eng (/usr/share/apertium/apertium-hbs-eng/eng-hbs_HR.autogen.bin,
ijekavian Croatian); lt-print (Debian's lttoolbox-dev) prints it as the
arcs of a finite-state transducer, one `FROM TO INPUT OUTPUT WEIGHT` a line,
a final state alone on its line, the transducer's sections apart on lines of
`--`. Every path of the largest section (the words; the others hold
punctuation) reads a lemma and its tags on the input side and writes the
form on the output side. A form given more than one lemma (je: biti and on)
is left out, as the first gold's ASCII typings that stand for two lemmas
are: a gold of one lemma a form cannot say which is meant. The result is a
gzipped JSON object of form: lemma, sorted, which bench/quality.py reads
with --second-gold (bash bench/quality.sh builds it and passes it).
"""

from __future__ import annotations

import collections
import gzip
import json
import sys
from collections.abc import Iterable
from pathlib import Path

EPSILON = "ε"


def sections(lines: Iterable[str]) -> list[list[list[str]]]:
    """The lines of lt-print's output, split into its sections and fields."""
    found: list[list[list[str]]] = [[]]
    for line in lines:
        line = line.rstrip("\n")
        if line == "--":
            found.append([])
        elif line:
            found[-1].append(line.split("\t"))
    return found


def form_lemmas(section: list[list[str]]) -> dict[str, set[str]]:
    """Every path of an acyclic transducer from state 0 to a final state:
    the form it writes and the lemma it reads (the input before its first
    tag, a symbol in angle brackets), as form: its lemmas."""
    arcs: dict[int, list[tuple[int, str, str]]] = collections.defaultdict(list)
    final = set()
    for fields in section:
        if len(fields) >= 4:
            arcs[int(fields[0])].append((int(fields[1]), fields[2], fields[3]))
        else:
            final.add(int(fields[0]))
    check_acyclic(arcs)
    lemmas: dict[str, set[str]] = collections.defaultdict(set)
    # Depth first, a path at a time: (state, lemma, in the tags, form).
    stack = [(0, "", False, "")]
    while stack:
        state, lemma, tagged, form = stack.pop()
        if state in final:
            lemmas[form].add(lemma)
        for target, read, written in arcs[state]:
            is_tag = len(read) > 2 and read.startswith("<") and read.endswith(">")
            next_lemma = lemma if tagged or is_tag or read == EPSILON else lemma + read
            next_form = form if written == EPSILON else form + written
            stack.append((target, next_lemma, tagged or is_tag, next_form))
    return lemmas


def check_acyclic(arcs: dict[int, list[tuple[int, str, str]]]) -> None:
    """Stops when a path from state 0 comes back to a state on it: such a
    transducer writes endless forms and is no list of words."""
    done: set[int] = set()
    on_path = {0}
    stack = [(0, iter(arcs[0]))]
    while stack:
        state, targets = stack[-1]
        for target, _, _ in targets:
            if target in on_path:
                raise SystemExit(f"the transducer has a cycle through state {target}: not a list of words")
            if target not in done:
                on_path.add(target)
                stack.append((target, iter(arcs[target])))
                break
        else:
            stack.pop()
            on_path.discard(state)
            done.add(state)


def gold(lines: Iterable[str]) -> tuple[dict[str, str], int]:
    """The gold (form: lemma) from lt-print's output, and the number of
    forms left out because the lexicon gives them more than one lemma."""
    words = max(sections(lines), key=len)
    lemmas = form_lemmas(words)
    kept = {form: next(iter(found)) for form, found in sorted(lemmas.items()) if len(found) == 1 and form}
    return kept, sum(1 for found in lemmas.values() if len(found) > 1)


def main() -> int:
    if len(sys.argv) != 2:
        raise SystemExit(__doc__.strip().split("\n\n")[1])
    found, ambiguous = gold(sys.stdin)
    out = Path(sys.argv[1])
    out.parent.mkdir(parents=True, exist_ok=True)
    with gzip.open(out, "wt", encoding="utf-8") as sink:
        json.dump(found, sink, ensure_ascii=False)
    print(
        f"second gold: {len(found):,} forms of {len(set(found.values())):,} lemmas in {out}; "
        f"{ambiguous:,} forms with more than one lemma left out"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
