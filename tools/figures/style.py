"""What the scripts beside this one share: matplotlib's settings for the
docs' figures, and the one way they are written, so that a figure drawn
twice from the same JSON is the same SVG byte for byte.

Each script draws one figure from committed JSON and takes the same
arguments: `--check` to redraw it and compare with the committed SVG
instead of writing it (exit status 1 when they differ), `--output FILE` to
write elsewhere.
"""

from __future__ import annotations

import argparse
import io
import json
import sys
from collections.abc import Callable
from pathlib import Path

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)

REPO = Path(__file__).resolve().parents[2]
FIGURES = REPO / "docs" / "figures"

SETTINGS = {
    # A fixed salt for the ids of the SVG's elements, which are hashes.
    "svg.hashsalt": "korvel",
    # Text as paths: the drawing needs no font where it is shown.
    "svg.fonttype": "path",
    "font.family": "DejaVu Sans",
    "font.size": 9,
    "axes.spines.top": False,
    "axes.spines.right": False,
    "axes.grid": True,
    "axes.grid.axis": "x",
    "grid.color": "#dddddd",
    "grid.linewidth": 0.6,
    "axes.axisbelow": True,
    "legend.frameon": False,
}

# Colour-blind-safe (Okabe and Ito), in the order a figure's series take them.
COLOURS = ("#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9", "#d55e00")


def load(path: Path) -> dict:
    return json.loads(path.read_text(encoding="utf-8"))


def provenance(command: str, commit: str | None) -> str:
    """The line under a figure that says how its figures were measured."""
    return f"Measured by `{command}` at commit {commit[:12] if commit else 'unknown'}."


def svg(figure: matplotlib.figure.Figure) -> bytes:
    """The figure as SVG, with no date in its metadata."""
    out = io.BytesIO()
    figure.savefig(out, format="svg", metadata={"Date": None})
    plt.close(figure)
    return out.getvalue()


def run(draw: Callable[[], matplotlib.figure.Figure], default_output: Path, description: str) -> int:
    """Draws a figure with the shared settings, then writes it or, with
    --check, compares it with the file there."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--output", type=Path, default=default_output, help=f"default: {default_output}")
    parser.add_argument("--check", action="store_true", help="compare with the file instead of writing it")
    arguments = parser.parse_args()
    with plt.rc_context(SETTINGS):
        drawn = svg(draw())
    if arguments.check:
        if not arguments.output.is_file() or arguments.output.read_bytes() != drawn:
            print(f"{arguments.output} is not what {sys.argv[0]} draws: redraw it", file=sys.stderr)
            return 1
        print(f"{arguments.output}: as drawn")
        return 0
    arguments.output.parent.mkdir(parents=True, exist_ok=True)
    arguments.output.write_bytes(drawn)
    print(f"wrote {arguments.output}")
    return 0
