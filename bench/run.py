#!/usr/bin/env python3
"""Measures korvel.stem from Python against its floors and its peer.

    python3 bench/run.py [TOKEN_FILE ...] [--repeat N] [--floor-dir DIR]

For each token file (by default the committed sample, bench/data/) it times
`list(map(f, tokens))` in this one process, after a warm-up, and reports the
median of --repeat runs in nanoseconds per token for:

- korvel.stem, Aggressive (the default) and Conservative, with the mode by
  keyword (through functools.partial) and by position;
- str.lower, a floor for any per-token function;
- korvel_floor.echo, korvel's own argument binding and text conversion
  around no stemming at all: the cost of the boundary (built by
  bench/run.sh; --floor-dir says where);
- PyStemmer's Serbian stemmer, the peer (pip install PyStemmer).

Ratios are taken between figures of the same run. Nothing here asserts a
time; CI runs it on the sample only so that it keeps working.
"""

from __future__ import annotations

import argparse
import functools
import importlib
import itertools
import statistics
import sys
import time
from pathlib import Path

import korvel

HERE = Path(__file__).resolve().parent
DEFAULT_TOKENS = HERE / "data" / "hr-sample-tokens.txt"
DEFAULT_FLOOR_DIR = HERE.parent / "build" / "bench" / "bench"


def read_tokens(path: Path) -> list[str]:
    return path.read_text(encoding="utf-8").split("\n")[:-1]


def positional(function, mode, tokens):
    return list(map(function, tokens, itertools.repeat(mode, len(tokens))))


def ns_per_token(function, tokens: list[str], repeat: int) -> float:
    # A positional-mode candidate takes the token list whole.
    run = function.func is positional if isinstance(function, functools.partial) else False
    call = (lambda: function(tokens)) if run else (lambda: list(map(function, tokens)))
    call()  # warm-up: caches, branch predictors, UTF-8 forms
    runs = []
    for _ in range(repeat):
        start = time.perf_counter_ns()
        call()
        runs.append((time.perf_counter_ns() - start) / len(tokens))
    return statistics.median(runs)


def load_floor(folder: Path):
    sys.path.insert(0, str(folder))
    try:
        return importlib.import_module("korvel_floor")
    except ImportError:
        return None
    finally:
        sys.path.pop(0)


def candidates(floor_dir: Path):
    yield "korvel.stem (aggressive)", korvel.stem
    yield "korvel.stem (conservative)", functools.partial(korvel.stem, mode="conservative")
    # The same mode by position: what the keyword costs through partial.
    yield "korvel.stem (conservative, positional)", functools.partial(positional, korvel.stem, "conservative")
    yield "str.lower", str.lower
    floor = load_floor(floor_dir)
    if floor is not None:
        yield "boundary floor", floor.echo
        yield "boundary floor (mode=)", functools.partial(floor.echo, mode="conservative")
        yield "boundary floor (positional)", functools.partial(positional, floor.echo, "conservative")
    else:
        print(f"note: korvel_floor is not built in {floor_dir}; run bench/run.sh", file=sys.stderr)
    try:
        import Stemmer
    except ImportError:
        print("note: PyStemmer is not installed (pip install PyStemmer)", file=sys.stderr)
    else:
        yield "PyStemmer serbian", Stemmer.Stemmer("serbian").stemWord


def ratio(value: float, base: float | None) -> str:
    return f"{value / base:.2f}" if base else "-"


def report(path: Path, repeat: int, floor_dir: Path) -> None:
    tokens = read_tokens(path)
    figures = {name: ns_per_token(function, tokens, repeat) for name, function in candidates(floor_dir)}
    lower = figures.get("str.lower")
    peer = figures.get("PyStemmer serbian")
    floors = {
        "korvel.stem (aggressive)": figures.get("boundary floor"),
        "korvel.stem (conservative)": figures.get("boundary floor (mode=)"),
        "korvel.stem (conservative, positional)": figures.get("boundary floor (positional)"),
    }
    print(f"\n{path.name}: {len(tokens):,} tokens, median of {repeat} runs")
    print(f"| {'function':<40} | {'ns/token':>8} | {'× str.lower':>11} | {'× floor':>7} | {'× PyStemmer':>11} |")
    print(f"|{'-' * 42}|{'-' * 9}:|{'-' * 12}:|{'-' * 8}:|{'-' * 12}:|")
    for name, value in figures.items():
        print(
            f"| {name:<40} | {value:8.1f} | {ratio(value, lower):>11} | {ratio(value, floors.get(name)):>7} "
            f"| {ratio(value, peer):>11} |"
        )


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", type=Path, default=[DEFAULT_TOKENS], help="token files, one per line")
    parser.add_argument("--repeat", type=int, default=7, help="timed runs per function (default 7)")
    parser.add_argument("--floor-dir", type=Path, default=DEFAULT_FLOOR_DIR, help="where korvel_floor was built")
    arguments = parser.parse_args()
    for path in arguments.files:
        report(path, arguments.repeat, arguments.floor_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
