#!/usr/bin/env python3
"""Draws docs/figures/thread-scaling.svg: how stemming scales with threads
on a free-threaded CPython, against str.lower. The thread recipe's
stem_all, timed end to end, and each thread's own list(map(korvel.stem,
words)) are shown as speed-ups over one thread's list(map(korvel.stem,
words)); str.lower in each thread over itself on one thread, for what the
interpreter itself scales to. It draws from docs/figures/thread-scaling.json,
which `python bench/threads.py --json docs/figures/thread-scaling.json`
writes with the command and the commit measured.

    python3 tools/figures/thread_scaling.py [--check] [--output FILE]

(with matplotlib as pinned in requirements/figures.txt).
"""

from __future__ import annotations

import sys
import textwrap
from pathlib import Path

import matplotlib.pyplot as plt

sys.path.insert(0, str(Path(__file__).resolve().parent))
import style  # noqa: E402  (the figures' shared settings, beside this script)

RESULTS = style.FIGURES / "thread-scaling.json"
OUTPUT = style.FIGURES / "thread-scaling.svg"
MAP = "map(korvel.stem, words) in each thread"
LOWER = "str.lower"


def draw():
    results = style.load(RESULTS)
    counts = sorted(results["stem_all_m_tokens_per_s"], key=int)
    threads = [int(n) for n in counts]
    base = results["one_thread_map_m_tokens_per_s"]
    each = results["each_thread_m_tokens_per_s"]
    recipe = results["stem_all_m_tokens_per_s"]
    lines = {
        "stem_all(words), the recipe, end to end": [recipe[n]["median"] / base for n in counts],
        "list(map(korvel.stem, words)) in each thread": [each[MAP][n]["median"] / base for n in counts],
        "[word.lower() for word in words] in each thread, over itself on 1": [
            each[LOWER][n]["median"] / each[LOWER][counts[0]]["median"] for n in counts
        ],
    }
    figure, axes = plt.subplots(figsize=(7.0, 4.2), layout="constrained")
    figure.get_layout_engine().set(rect=(0, 0.08, 1, 0.92))  # room for the line under it
    axes.plot(threads, threads, linestyle=":", color="#999999", label="as many times as threads")
    for (label, values), colour, marker in zip(lines.items(), style.COLOURS, "os^", strict=False):
        axes.plot(threads, values, marker=marker, color=colour, label=label)
        axes.annotate(
            f"{values[-1]:.1f}×",
            (threads[-1], values[-1]),
            textcoords="offset points",
            xytext=(5, -3),
            fontsize=7.5,
            color=colour,
        )
    axes.set_xticks(threads)
    axes.set_xlabel("threads")
    axes.set_ylabel("speed-up: median of rounds")
    axes.grid(axis="y", visible=True)
    axes.set_title(
        f"CPython {results['python']} free-threaded, {results['tokens']:,} tokens; "
        f"one thread's map: {base:.2f} M tokens/s",
        loc="left",
        fontsize=9.5,
    )
    axes.legend(loc="upper left", fontsize=8)
    idle = results["idle_cores_before_each_round"]
    caption = (
        f"Idle cores before the rounds: {min(idle):.1f} to {max(idle):.1f} of the {results['cores']} "
        "this process could use. " + style.provenance(results["command"], results["commit"])
    )
    figure.text(0.01, 0.01, "\n".join(textwrap.wrap(caption, 125)), fontsize=7, color="#555555")
    return figure


if __name__ == "__main__":
    sys.exit(style.run(draw, OUTPUT, __doc__.split("\n\n")[0]))
