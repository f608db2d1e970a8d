#!/usr/bin/env python3
"""Measures korvel.stem from Python against its floors and its peer.

    python3 bench/run.py [TOKEN_FILE ...] [--repeat N] [--floor-dir DIR] [--cpp-results DIR] [--json OUT]

For each token file (by default the committed sample, bench/data/; a name
ending in .xz is decompressed first) it times
`list(map(f, tokens))` in this one process, after a warm-up, in --repeat
interleaved rounds (each round runs every function once, in turn), and
reports the median in nanoseconds per token, with the lowest and highest
round beside it, for:

- korvel.stem, Aggressive (the default) and Conservative, with the mode by
  keyword (through functools.partial) and by position;
- str.lower, a floor for any per-token function;
- korvel_frozen_floor.echo, the frozen floor
  (bench/frozen_floor_module.cpp): a fixed boundary, independent of korvel,
  that binds (word, mode) by hand, reads both texts, compares the mode with
  "conservative", copies the word and returns it as a new str; it never
  changes, so korvel.stem ÷ it shows every gain, the binding's included;
- korvel_floor.echo, korvel's own argument binding and text conversion
  around no stemming at all: the cost of today's boundary, which moves with
  it (both floors are built by bench/run.sh; --floor-dir says where);
- PyStemmer's Serbian stemmer, the peer (pip install PyStemmer), three ways:
  with its default cache, with no cache, and its batch stemWords on the
  whole list; ratios are taken to the fastest of the three, its best.

Each floor is timed with no mode, with mode="conservative" by keyword
(through functools.partial, as korvel's conservative row is) and with it
by position, and each korvel row is divided by the floor called the same
way. Ratios are taken between figures of the same run; after each table
come those the speed targets are set on: korvel.stem ÷ the frozen floor in
both modes, and ÷ PyStemmer at its best. The idle cores are counted from
/proc/stat over a second before each file. With --json OUT the figures and
those ratios are also written to OUT, with the command, the commit and the
processor; with
--cpp-results DIR too, where bench/run.sh has the C++ micro-benchmark
write Google Benchmark's JSON for each token file (DIR/NAME.json), that
benchmark's median ns per word and coefficient of variation go with them.
Nothing here asserts a time; CI runs it on the sample only so that it keeps
working.
"""

from __future__ import annotations

import argparse
import functools
import importlib
import itertools
import json
import statistics
import sys
import time
from pathlib import Path

from benchlib import idle_cores, read_text, write_json

import korvel

HERE = Path(__file__).resolve().parent
DEFAULT_TOKENS = HERE / "data" / "hr-sample-tokens.txt"
DEFAULT_FLOOR_DIR = HERE.parent / "build" / "bench" / "bench"


def read_tokens(path: Path) -> list[str]:
    return read_text(path).split("\n")[:-1]


def per_token(function):
    """A candidate that stems a whole token list, from a per-token function."""
    return lambda tokens: list(map(function, tokens))


def positional(function, mode):
    """The same with the mode passed by position to every call."""
    return lambda tokens: list(map(function, tokens, itertools.repeat(mode, len(tokens))))


def interleaved_ns_per_token(candidates: dict, tokens: list[str], repeat: int) -> dict[str, list[float]]:
    """ns per token of every candidate in each of `repeat` rounds; a round
    runs every candidate once, in turn, so drift of the machine is shared."""
    for run in candidates.values():
        run(tokens)  # warm-up: caches, branch predictors, UTF-8 forms
    runs: dict[str, list[float]] = {name: [] for name in candidates}
    for _ in range(repeat):
        for name, run in candidates.items():
            start = time.perf_counter_ns()
            run(tokens)
            runs[name].append((time.perf_counter_ns() - start) / len(tokens))
    return runs


# The floors bench/run.sh builds: (module, the name of its rows).
FLOORS = {"korvel_frozen_floor": "frozen floor", "korvel_floor": "boundary floor"}
# Each korvel row and the suffix of the floor row called the same way.
SAME_CALL = {
    "korvel.stem (aggressive)": "",
    "korvel.stem (conservative)": " (mode=)",
    "korvel.stem (conservative, positional)": " (positional)",
}


def load_floor(folder: Path, name: str):
    sys.path.insert(0, str(folder))
    try:
        return importlib.import_module(name)
    except ImportError:
        return None
    finally:
        sys.path.pop(0)


def candidates(floor_dir: Path) -> dict:
    found = {
        "korvel.stem (aggressive)": per_token(korvel.stem),
        "korvel.stem (conservative)": per_token(functools.partial(korvel.stem, mode="conservative")),
        # The same mode by position: what the keyword costs through partial.
        "korvel.stem (conservative, positional)": positional(korvel.stem, "conservative"),
        "str.lower": per_token(str.lower),
    }
    for module, row in FLOORS.items():
        floor = load_floor(floor_dir, module)
        if floor is None:
            print(f"note: {module} is not built in {floor_dir}; run bench/run.sh", file=sys.stderr)
            continue
        found[row] = per_token(floor.echo)
        found[f"{row} (mode=)"] = per_token(functools.partial(floor.echo, mode="conservative"))
        found[f"{row} (positional)"] = positional(floor.echo, "conservative")
    try:
        import Stemmer
    except ImportError:
        print("note: PyStemmer is not installed (pip install PyStemmer)", file=sys.stderr)
    else:
        # PyStemmer three ways: its default cache of 10,000 words, no cache,
        # and its batch call on the whole list. Its best is the fastest.
        found["PyStemmer serbian (default cache)"] = per_token(Stemmer.Stemmer("serbian").stemWord)
        found["PyStemmer serbian (no cache)"] = per_token(Stemmer.Stemmer("serbian", 0).stemWord)
        found["PyStemmer serbian (stemWords)"] = Stemmer.Stemmer("serbian").stemWords
    return found


def ratio(value: float | None, base: float | None) -> str:
    return f"{value / base:.2f}" if value and base else "-"


def target_ratios(figures: dict[str, float], peer: float | None) -> dict[str, float | None]:
    """The ratios the speed targets are set on: korvel.stem against the
    frozen floor called the same way, and against PyStemmer at its best."""

    def over(name: str, base: float | None) -> float | None:
        value = figures.get(name)
        return value / base if value and base else None

    return {
        "korvel.stem ÷ frozen floor": over("korvel.stem (aggressive)", figures.get("frozen floor")),
        'korvel.stem(w, mode="conservative") ÷ frozen floor (mode=)': over(
            "korvel.stem (conservative)", figures.get("frozen floor (mode=)")
        ),
        'korvel.stem(w, "conservative") ÷ frozen floor (positional)': over(
            "korvel.stem (conservative, positional)", figures.get("frozen floor (positional)")
        ),
        "korvel.stem ÷ PyStemmer at its best": over("korvel.stem (aggressive)", peer),
        'korvel.stem(w, mode="conservative") ÷ PyStemmer at its best': over("korvel.stem (conservative)", peer),
    }


def report(path: Path, repeat: int, floor_dir: Path) -> dict:
    tokens = read_tokens(path)
    idle = idle_cores()
    found = candidates(floor_dir)
    for name, run in found.items():
        # A floor must give back every token as it is, in every mode.
        if name.startswith(tuple(FLOORS.values())) and run(tokens) != tokens:
            raise SystemExit(f"{name} did not return every token unchanged")
    runs = interleaved_ns_per_token(found, tokens, repeat)
    figures = {name: statistics.median(values) for name, values in runs.items()}
    lower = figures.get("str.lower")
    peers = [value for name, value in figures.items() if name.startswith("PyStemmer")]
    peer = min(peers) if peers else None
    frozen = {name: figures.get("frozen floor" + suffix) for name, suffix in SAME_CALL.items()}
    floors = {name: figures.get("boundary floor" + suffix) for name, suffix in SAME_CALL.items()}
    print(
        f"\n{path.name}: {len(tokens):,} tokens, median of {repeat} interleaved rounds [lowest, highest]; "
        f"{idle:.1f} cores idle before"
    )
    print(
        f"| {'function':<40} | {'ns/token':>8} | {'spread':>15} | {'× str.lower':>11} | {'× frozen floor':>14} "
        f"| {'× floor':>7} | {'× PyStemmer best':>16} |"
    )
    print(f"|{'-' * 42}|{'-' * 9}:|{'-' * 16}:|{'-' * 12}:|{'-' * 15}:|{'-' * 8}:|{'-' * 17}:|")
    for name, value in figures.items():
        spread = f"[{min(runs[name]):.1f}, {max(runs[name]):.1f}]"
        print(
            f"| {name:<40} | {value:8.1f} | {spread:>15} | {ratio(value, lower):>11} "
            f"| {ratio(value, frozen.get(name)):>14} | {ratio(value, floors.get(name)):>7} | {ratio(value, peer):>16} |"
        )
    targets = target_ratios(figures, peer)
    print("The ratios the targets are set on (the frozen floor is called as korvel.stem is):")
    for name, value in targets.items():
        print(f"  {name}: {ratio(value, 1.0)}")
    return {
        "tokens": len(tokens),
        "rounds": repeat,
        "idle_cores_before": idle,
        "ns_per_token": {
            name: {"median": figures[name], "lowest": min(runs[name]), "highest": max(runs[name])} for name in figures
        },
        "ratios": targets,
    }


# How docs/performance.md names the files and the functions.
FILE_LABELS = {"hr-text-tokens.txt": "running text", "hr-wordforms.txt": "word forms"}
LABELS = {
    "korvel.stem (aggressive)": "`korvel.stem`",
    "korvel.stem (conservative)": '`partial(korvel.stem, mode="conservative")`',
    "korvel.stem (conservative, positional)": '`korvel.stem(word, "conservative")`',
    "str.lower": "`str.lower`",
    "frozen floor": "frozen floor: a fixed boundary, no stemming",
    "frozen floor (mode=)": "the frozen floor through `partial(..., mode=...)`",
    "frozen floor (positional)": "the frozen floor, mode by position",
    "boundary floor": "boundary floor: the same binding, no stemming",
    "boundary floor (mode=)": "the same floor through `partial(..., mode=...)`",
    "boundary floor (positional)": "the same floor, mode by position",
    "PyStemmer serbian (default cache)": "PyStemmer, Serbian, default cache",
    "PyStemmer serbian (no cache)": "PyStemmer, Serbian, `maxCacheSize=0`",
    "PyStemmer serbian (stemWords)": "PyStemmer, Serbian, `stemWords` on the whole list",
}
RATIOS = {
    "`korvel.stem` ÷ `str.lower`": ("korvel.stem (aggressive)", "str.lower"),
    "`korvel.stem` ÷ frozen floor": ("korvel.stem (aggressive)", "frozen floor"),
    '`partial(korvel.stem, mode="conservative")` ÷ the frozen floor so called': (
        "korvel.stem (conservative)",
        "frozen floor (mode=)",
    ),
    '`korvel.stem(word, "conservative")` ÷ the frozen floor so called': (
        "korvel.stem (conservative, positional)",
        "frozen floor (positional)",
    ),
    "`korvel.stem` ÷ floor": ("korvel.stem (aggressive)", "boundary floor"),
    '`korvel.stem(word, "conservative")` ÷ its floor': (
        "korvel.stem (conservative, positional)",
        "boundary floor (positional)",
    ),
    "`korvel.stem` ÷ PyStemmer at its best": ("korvel.stem (aggressive)", "PyStemmer"),
}


def docs_table(results: dict) -> str:
    """The table of docs/performance.md, from what --json saved: ns a token,
    median [lowest, highest round], for each function and file, then the
    ratios of medians within the run (PyStemmer at its best: the fastest of
    its ways)."""
    files = results["files"]
    heads = [f"{FILE_LABELS.get(name, name)} ({found['tokens']:,} tokens)" for name, found in files.items()]
    lines = ["| function | " + " | ".join(heads) + " |", "| --- |" + " ---: |" * len(files)]
    names = [name for name in LABELS if all(name in found["ns_per_token"] for found in files.values())]
    for name in names:
        cells = [found["ns_per_token"][name] for found in files.values()]
        shown = [f"{cell['median']:.1f} [{cell['lowest']:.1f}, {cell['highest']:.1f}]" for cell in cells]
        lines.append(f"| {LABELS[name]} | " + " | ".join(shown) + " |")

    def median(found, name):
        if name == "PyStemmer":
            peers = [value["median"] for key, value in found["ns_per_token"].items() if key.startswith("PyStemmer")]
            return min(peers) if peers else None
        return found["ns_per_token"].get(name, {}).get("median")

    for label, (top, bottom) in RATIOS.items():
        pairs = [(median(found, top), median(found, bottom)) for found in files.values()]
        if all(a and b for a, b in pairs):
            lines.append(f"| {label} | " + " | ".join(f"{a / b:.2f}" for a, b in pairs) + " |")
    return "\n".join(lines)


def cpp_figures(path: Path) -> dict:
    """The median ns per word and the coefficient of variation of each C++
    benchmark, from Google Benchmark's JSON (its `per_word` counter)."""
    found: dict[str, dict] = {}
    runs = json.loads(path.read_text(encoding="utf-8"))["benchmarks"]
    for run in runs:
        if run.get("run_type") == "aggregate" and run["aggregate_name"] == "median":
            found.setdefault(run["run_name"], {})["median_ns"] = run["per_word"] * 1e9
        elif run.get("run_type") == "aggregate" and run["aggregate_name"] == "cv":
            found.setdefault(run["run_name"], {})["cv"] = run["per_word"]
    if not found:  # one repetition (KORVEL_BENCH_QUICK): no aggregates, and no spread
        for run in runs:
            found[run["run_name"]] = {"median_ns": run["per_word"] * 1e9, "cv": None}
    return found


CPP_LABELS = {
    "`Stemmer::stem`, aggressive": "Stemmer::stem/aggressive",
    "`Stemmer::stem`, conservative": "Stemmer::stem/conservative",
    "`Stemmer::stem_staged`, aggressive": "Stemmer::stem_staged/aggressive",
    "`Stemmer::stem_staged`, conservative": "Stemmer::stem_staged/conservative",
    "Snowball's Serbian stemmer in C": "snowball/serbian (C)",
}


def cpp_table(results: dict) -> str:
    """The C++ table of docs/performance.md, from what --json saved: the
    median ns per word with its coefficient of variation, and Stemmer::stem
    over Snowball, median to median."""
    files = {name: found["cpp"] for name, found in results["files"].items() if found.get("cpp")}
    if not files:
        return "(This JSON holds no C++ figures: `bash bench/run.sh --json OUT` saves them.)"
    lines = ["| | " + " | ".join(FILE_LABELS.get(name, name) for name in files) + " |"]
    lines.append("| --- |" + " ---: |" * len(files))
    for label, name in CPP_LABELS.items():
        cells = [
            f"{cpp[name]['median_ns']:.1f} ns"
            + (f" (cv {100 * cpp[name]['cv']:.1f} %)" if cpp[name]["cv"] is not None else " (one run)")
            for cpp in files.values()
        ]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    ratios = [
        " / ".join(
            f"{cpp[f'Stemmer::stem/{mode}']['median_ns'] / cpp['snowball/serbian (C)']['median_ns']:.3f}"
            for mode in ("aggressive", "conservative")
        )
        for cpp in files.values()
    ]
    lines.append("| `Stemmer::stem` ÷ Snowball, aggressive / conservative | " + " | ".join(ratios) + " |")
    return "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", type=Path, default=[DEFAULT_TOKENS], help="token files, one per line")
    parser.add_argument("--repeat", type=int, default=7, help="timed runs per function (default 7)")
    parser.add_argument("--floor-dir", type=Path, default=DEFAULT_FLOOR_DIR, help="where korvel_floor was built")
    parser.add_argument("--cpp-results", type=Path, help="where bench/run.sh saved the C++ benchmark's JSON")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args()
    files = {path.name: report(path, arguments.repeat, arguments.floor_dir) for path in arguments.files}
    for name, found in files.items():
        cpp = arguments.cpp_results / f"{name}.json" if arguments.cpp_results else None
        if cpp is not None and cpp.is_file():
            found["cpp"] = cpp_figures(cpp)
    print("\nAs docs/performance.md shows them (docs_table, cpp_table):\n")
    print(docs_table({"files": files}))
    print()
    print(cpp_table({"files": files}))
    write_json(arguments.json, {"files": files})
    return 0


if __name__ == "__main__":
    sys.exit(main())
