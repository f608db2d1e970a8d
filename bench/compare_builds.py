#!/usr/bin/env python3
"""Compares builds of korvel on the same tokens, interleaved.

    python3 bench/compare_builds.py NAME=DIR [NAME=DIR ...] [--rounds N] [TOKEN_FILE ...]

Each DIR holds an installed korvel (for example from `pip install --target
DIR .`, or an unpacked wheel). Every round runs each build once, in turn, in
a fresh interpreter that times `list(map(korvel.stem, tokens))` after a
warm-up, in both modes. Interleaving the builds spreads any drift of the
machine over all of them. The report gives, per build, the median ns per
token over the rounds with the lowest and highest beside it, and the ratio
of each build's median to the first build's. With --json OUT the figures
are also written to OUT, every round's included, with the command, the
commit and the processor.
"""

from __future__ import annotations

import argparse
import json
import statistics
import subprocess
import sys
from pathlib import Path

from benchlib import builds_and_files, write_json

# Runs in the build's own interpreter, with only that build importable.
TIMER = """
import itertools, json, sys, time
import korvel
tokens = open(sys.argv[1], encoding="utf-8").read().split("\\n")[:-1]
modes = {"aggressive": lambda: list(map(korvel.stem, tokens)),
         "conservative": lambda: list(map(korvel.stem, tokens, itertools.repeat("conservative")))}
figures = {}
for name, run in modes.items():
    run()
    best = []
    for _ in range(3):
        start = time.perf_counter_ns()
        run()
        best.append((time.perf_counter_ns() - start) / len(tokens))
    figures[name] = min(best)
print(json.dumps({"file": korvel.__file__, "figures": figures}))
"""


def measure(directory: Path, python: str, tokens: Path) -> dict[str, float]:
    result = subprocess.run(
        [python, "-I", "-c", f"import sys; sys.path.insert(0, {str(directory)!r}); exec({TIMER!r})", str(tokens)],
        capture_output=True,
        text=True,
        check=True,
    )
    report = json.loads(result.stdout)
    if not report["file"].startswith(str(directory)):
        raise SystemExit(f"{directory}: imported korvel from {report['file']} instead")
    return report["figures"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("items", nargs="+", help="NAME=DIR for each build, then token files")
    parser.add_argument("--rounds", type=int, default=7, help="interleaved rounds (default 7)")
    parser.add_argument("--python", default=sys.executable, help="the interpreter that runs every build")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args()
    builds, files = builds_and_files(parser, arguments.items, "DIR")

    saved = {}
    for tokens in files:
        runs: dict[str, dict[str, list[float]]] = {name: {} for name in builds}
        for _ in range(arguments.rounds):
            for name, directory in builds.items():
                for mode, value in measure(Path(directory).resolve(), arguments.python, tokens).items():
                    runs[name].setdefault(mode, []).append(value)
        print(f"\n{tokens.name}: median of {arguments.rounds} interleaved rounds, ns per token [lowest, highest]")
        first = next(iter(builds))
        for mode in runs[first]:
            base = statistics.median(runs[first][mode])
            for name in builds:
                values = runs[name][mode]
                median = statistics.median(values)
                print(
                    f"  {mode:<13} {name:<16} {median:7.1f}  [{min(values):6.1f}, {max(values):6.1f}]"
                    f"  × {first}: {median / base:.3f}"
                )
                saved.setdefault(tokens.name, {}).setdefault(mode, {})[name] = {
                    "median": median,
                    "lowest": min(values),
                    "highest": max(values),
                    "over_first": median / base,
                    "rounds": values,
                }
    write_json(arguments.json, {"rounds": arguments.rounds, "builds": builds, "files": saved})
    return 0


if __name__ == "__main__":
    sys.exit(main())
