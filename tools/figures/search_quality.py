#!/usr/bin/env python3
"""Draws docs/figures/search-quality.svg: each stemming method's F1 on the
search task of bench/quality.py, with its 95 % bootstrap interval, for both
designs of the queries, in the cell of queries typed in ASCII against
documents half typed in ASCII. It draws from bench/quality-results.json,
which names the command and the commit that measured it.

    python3 tools/figures/search_quality.py [--check] [--output FILE]

(with matplotlib as pinned in requirements/figures.txt).
"""

from __future__ import annotations

import sys
from pathlib import Path

import matplotlib.pyplot as plt

sys.path.insert(0, str(Path(__file__).resolve().parent))
import style  # noqa: E402  (the figures' shared settings, beside this script)

RESULTS = style.REPO / "bench" / "quality-results.json"
OUTPUT = style.FIGURES / "search-quality.svg"
CELL = "in ASCII × half in ASCII"
TITLE = "Search F1 by method: one-word queries typed in ASCII, documents half typed in ASCII"
DESIGNS = {
    "search": "queries: distinct tokens drawn at random",
    "search, most frequent forms": "queries: each lemma's most frequent form",
}


def draw():
    results = style.load(RESULTS)
    names = list(results["methods"])
    height = 0.4 * len(names) + 1.7  # inches: a row a method, and room for the title, legend and notes
    figure, axes = plt.subplots(figsize=(7.0, height))
    figure.subplots_adjust(left=0.33, right=0.97, top=1 - 0.75 / height, bottom=0.95 / height)
    offsets = (-0.16, 0.16)
    for (key, label), offset, colour, marker in zip(DESIGNS.items(), offsets, style.COLOURS, "os", strict=False):
        cells = [results["methods"][name][key][CELL] for name in names]
        f1 = [100 * cell["f1"] for cell in cells]
        low = [100 * (cell["f1"] - cell["f1_low"]) for cell in cells]
        high = [100 * (cell["f1_high"] - cell["f1"]) for cell in cells]
        rows = [row + offset for row in range(len(names))]
        axes.errorbar(f1, rows, xerr=[low, high], fmt=marker, color=colour, capsize=2.5, markersize=5, label=label)
    axes.set_yticks(range(len(names)), names)
    axes.invert_yaxis()
    axes.set_xlim(0, 100)
    axes.set_xlabel("F1 of boolean search, % (95 % bootstrap interval over the queries)")
    figure.text(0.01, 1 - 0.12 / height, TITLE, ha="left", va="top", fontsize=10)
    figure.legend(loc="upper left", bbox_to_anchor=(0.0, 1 - 0.35 / height), ncols=2, handletextpad=0.3)
    sizes = results["sizes"]
    figure.text(
        0.01,
        0.08 / height,
        f"{sizes['documents']:,} documents of {sizes['tokens a document']} tokens; {sizes['queries']:,} drawn "
        f"queries; {sizes['frequent-form queries']:,} frequent-form queries, one a lemma.\n"
        + style.provenance(results["command"], results["commit"]),
        ha="left",
        va="bottom",
        fontsize=7,
        color="#555555",
    )
    return figure


if __name__ == "__main__":
    sys.exit(style.run(draw, OUTPUT, __doc__.split("\n\n")[0]))
