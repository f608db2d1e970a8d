#!/usr/bin/env python3
"""Draws docs/figures/ns-per-token.svg: ns a token from Python for
korvel.stem, its floors (the frozen floor, when the JSON has it; the same
call with no stemming; and str.lower) and PyStemmer's Serbian stemmer at its
best of three ways, on running text and on word forms. It draws from
docs/figures/ns-per-token.json, which
`bash bench/run.sh --json docs/figures/ns-per-token.json TOKEN_FILE ...`
writes with the command and the commit measured; a row whose function the
JSON lacks is left out.

    python3 tools/figures/ns_per_token.py [--check] [--output FILE]

(with matplotlib as pinned in requirements/figures.txt).
"""

from __future__ import annotations

import sys
import textwrap
from pathlib import Path

import matplotlib.pyplot as plt

sys.path.insert(0, str(Path(__file__).resolve().parent))
import style  # noqa: E402  (the figures' shared settings, beside this script)

RESULTS = style.FIGURES / "ns-per-token.json"
OUTPUT = style.FIGURES / "ns-per-token.svg"
CORPORA = {"hr-text-tokens.txt": "running text", "hr-wordforms.txt": "word forms"}
ROWS = {
    "korvel.stem (aggressive)": "korvel.stem(word)",
    "korvel.stem (conservative, positional)": 'korvel.stem(word, "conservative")',
    "frozen floor": "frozen floor: a fixed boundary",
    "boundary floor": "floor: the same call, no stemming",
    "str.lower": "floor: str.lower",
}
PEERS = {
    "PyStemmer serbian (default cache)": "default cache",
    "PyStemmer serbian (no cache)": "no cache",
    "PyStemmer serbian (stemWords)": "stemWords",
}


def draw():
    results = style.load(RESULTS)
    corpora = {name: label for name, label in CORPORA.items() if name in results["files"]}
    rows_drawn = {
        key: label
        for key, label in ROWS.items()
        if all(key in results["files"][name]["ns_per_token"] for name in corpora)
    }
    labels = [*rows_drawn.values(), "PyStemmer, Serbian, at its best"]
    figure, axes = plt.subplots(figsize=(7.0, 0.55 * len(labels) + 1.4), layout="constrained")
    figure.get_layout_engine().set(rect=(0, 0.08, 1, 0.92))  # room for the line under it
    height = 0.8 / len(corpora)
    largest = 0.0
    for i, ((name, corpus), colour) in enumerate(zip(corpora.items(), style.COLOURS, strict=False)):
        figures = results["files"][name]["ns_per_token"]
        values = [figures[key]["median"] for key in rows_drawn]
        best = min(PEERS, key=lambda key: figures[key]["median"])
        values.append(figures[best]["median"])
        notes = [""] * len(rows_drawn) + [f" ({PEERS[best]})"]
        rows = [row - 0.4 + height * (i + 0.5) for row in range(len(labels))]
        tokens = results["files"][name]["tokens"]
        axes.barh(rows, values, height=height * 0.9, color=colour, label=f"{corpus} ({tokens:,} tokens)")
        for row, value, note in zip(rows, values, notes, strict=True):
            axes.text(value, row, f" {value:.0f}{note}", va="center", fontsize=7.5)
        largest = max(largest, *values)
    axes.set_yticks(range(len(labels)), labels)
    axes.invert_yaxis()
    axes.set_xlim(0, largest * 1.25)
    axes.grid(axis="y", visible=False)
    axes.set_xlabel("ns a token, list(map(f, tokens)): median of interleaved rounds")
    axes.set_title("From Python, one process, CPython " + results["python"], loc="left", fontsize=9.5)
    axes.legend(loc="upper right")
    caption = style.provenance(results["command"], results["commit"])
    figure.text(0.01, 0.01, "\n".join(textwrap.wrap(caption, 125)), fontsize=7, color="#555555")
    return figure


if __name__ == "__main__":
    sys.exit(style.run(draw, OUTPUT, __doc__.split("\n\n")[0]))
