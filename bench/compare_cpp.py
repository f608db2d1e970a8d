#!/usr/bin/env python3
"""Compares builds of korvel's C++ pipeline on the same tokens, interleaved.

    python3 bench/compare_cpp.py NAME=BUILD [NAME=BUILD ...] [--rounds N] [--pin CPU] [TOKEN_FILE ...]

BUILD is a commit (anything `git rev-parse` takes), a source tree (a folder
with CMakePresets.json, the working tree `.` among them), a build folder of
the bench preset (one holding bench/korvel_bench) or a korvel_bench binary.
A commit is exported with `git archive` into build/compare-cpp/COMMIT/ and
a source tree is built in place, each with the bench preset (Release, with
link-time optimisation, as the wheel is built). A commit is built once and
its build reused by later runs; a source tree is brought up to date each
run; a build folder or binary is timed as it is.

Every round runs each build's korvel_bench once per file, in turn, on the
benchmarks that --filter names (by default Stemmer::stem in both modes, and
Snowball's Serbian stemmer, whose code is the same in every build and so
shows how much the machine drifted). The order of the builds rotates by
one each round, so that none is always first after a pause or always
follows the same one. Interleaving spreads any drift of the machine over
all of them. With --pin CPU every run is pinned to that core (taskset).

The report gives, per file and benchmark, each build's median ns per word
over the rounds, with the lowest and highest, and the median of its
rounds' ratios to the first build's time in the same round, with the
lowest and highest of those; and for each build, Stemmer::stem ÷ Snowball
in the same run. With --json OUT the figures are also written to OUT,
every round's included, with the command, the commit and the processor.

A token file whose name ends in .xz is decompressed into
build/compare-cpp/tokens/ first. --build-only builds what has to be built
and times nothing, so that the builds can run on other cores than the
timing.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from benchlib import REPO, builds_and_files, cpu_times, idle_cores, read_text, write_json

DEFAULT_FILTER = "^Stemmer::stem/|^snowball/"
SNOWBALL = "snowball/serbian (C)"
BINARY = Path("bench") / "korvel_bench"


def run(arguments: list[str], cwd: Path) -> None:
    result = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(arguments)} (in {cwd}) failed:\n{result.stdout}{result.stderr}")


def build_tree(source: Path) -> Path:
    """Builds korvel_bench in a source tree with the bench preset; returns it."""
    jobs = str(len(os.sched_getaffinity(0)))
    run(["cmake", "--preset", "bench"], source)
    run(["cmake", "--build", "--preset", "bench", "--target", "korvel_bench", "--parallel", jobs], source)
    return source / "build" / "bench" / BINARY


def resolve(build: str) -> tuple[Path, str]:
    """The korvel_bench binary that BUILD names, built first where it has to
    be, and what it is: the commit, or the folder or file as given."""
    path = Path(build)
    if path.is_file():
        return path.resolve(), str(path)
    if (path / BINARY).is_file():
        return (path / BINARY).resolve(), str(path)
    if (path / "CMakePresets.json").is_file():
        return build_tree(path.resolve()), str(path)
    try:
        found = subprocess.run(
            ["git", "rev-parse", "--verify", "--quiet", f"{build}^{{commit}}"],
            cwd=REPO,
            capture_output=True,
            text=True,
            check=False,
        ).stdout.strip()
    except OSError:  # no git here: BUILD can only be a path
        found = ""
    if not found:
        raise SystemExit(f"{build}: neither a commit nor a source tree, a build folder or a korvel_bench binary")
    source = REPO / "build" / "compare-cpp" / found
    binary = source / "build" / "bench" / BINARY
    if not binary.is_file():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "archive", found], cwd=REPO, capture_output=True, check=True).stdout
        subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
        build_tree(source)
    return binary, found


def plain(tokens: Path) -> Path:
    """The token file as korvel_bench reads it: plain text, one token a line."""
    if tokens.suffix != ".xz":
        return tokens
    # A folder of its own, apart from bench/run.sh's build/bench-data/;
    # written beside it and renamed, so that a benchmark reading the file
    # meanwhile never sees it half written.
    target = REPO / "build" / "compare-cpp" / "tokens" / tokens.stem
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(f"{target.name}.{os.getpid()}")
    partial.write_text(read_text(tokens), encoding="utf-8")
    partial.replace(target)
    return target


def measure(binary: Path, tokens: Path, flags: list[str], pin: str | None) -> dict[str, float]:
    """ns per word of each benchmark of one run of korvel_bench."""
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "out.json"
        command = [str(binary), str(tokens), *flags, f"--benchmark_out={out}", "--benchmark_out_format=json"]
        if pin is not None:
            command = ["taskset", "-c", pin, *command]
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise SystemExit(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
        report = json.loads(out.read_text(encoding="utf-8"))
    return {bench["name"]: bench["per_word"] * 1e9 for bench in report["benchmarks"]}


def idle_before(pin: str | None) -> float:
    """How many of the cores the runs use sat idle over the second before."""
    if pin is None:
        return idle_cores()
    cores = set()
    for part in pin.split(","):  # taskset's list: 14, or 13,14, or 12-14
        low, _, high = part.partition("-")
        cores.update(range(int(low), int(high or low) + 1))
    idle_0, total_0 = cpu_times(cores)
    time.sleep(1.0)
    idle_1, total_1 = cpu_times(cores)
    return len(cores) * (idle_1 - idle_0) / max(1, total_1 - total_0)


def spread(values: list[float]) -> dict[str, float]:
    return {"median": statistics.median(values), "lowest": min(values), "highest": max(values)}


FILE_LABELS = {"hr-text-tokens.txt": "running text", "hr-wordforms.txt": "word forms"}


def rounds_table(results: dict) -> str:
    """The table of docs/performance.md, from what --json saved: for each
    file, Stemmer::stem benchmark and build after the first, the median of
    its rounds' ratios to the first build, the lowest and highest, and
    every round's ratio in the order they ran."""
    names = list(results["builds"])
    first = names[0]
    lines = [f"| `Stemmer::stem`, build ÷ {first} | median | lowest | highest | each round |"]
    lines.append("| --- | ---: | ---: | ---: | --- |")
    for file, figures in results["files"].items():
        for bench in figures["rounds"][0]["ns_per_word"][first]:
            if not bench.startswith("Stemmer::"):
                continue
            mode = bench.rpartition("/")[2]
            for name in names[1:]:
                entry = figures[bench][name]
                each = ", ".join(
                    f"{r['ns_per_word'][name][bench] / r['ns_per_word'][first][bench]:.3f}" for r in figures["rounds"]
                )
                lines.append(
                    f"| {FILE_LABELS.get(file, file)}, {mode}, {name} | {entry['over_first']:.3f}"
                    f" | {entry['over_first_lowest']:.3f} | {entry['over_first_highest']:.3f} | {each} |"
                )
    return "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("items", nargs="+", help="NAME=BUILD for each build, then token files")
    parser.add_argument("--rounds", type=int, default=7, help="interleaved rounds (default 7)")
    parser.add_argument("--pin", help="run every korvel_bench pinned to this core (taskset -c)")
    parser.add_argument("--filter", default=DEFAULT_FILTER, help=f"the benchmarks timed (default {DEFAULT_FILTER!r})")
    parser.add_argument("--min-time", default="0.5", help="Google Benchmark's --benchmark_min_time (default 0.5)")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    parser.add_argument("--build-only", action="store_true", help="build what has to be built, and time nothing")
    arguments = parser.parse_args()
    named, files = builds_and_files(parser, arguments.items, "BUILD")
    if arguments.rounds < 1:
        parser.error("--rounds must be at least 1")

    binaries, builds = {}, {}
    for name, build in named.items():
        binaries[name], builds[name] = resolve(build)
        print(f"{name}: {binaries[name]}", flush=True)
    if arguments.build_only:
        return 0
    names = list(named)
    first = names[0]
    flags = [f"--benchmark_filter={arguments.filter}", f"--benchmark_min_time={arguments.min_time}"]

    saved = {}
    for tokens in files:
        path = plain(tokens)
        idle = idle_before(arguments.pin)
        rounds = []
        for number in range(arguments.rounds):
            order = names[number % len(names) :] + names[: number % len(names)]
            times = {name: measure(binaries[name], path, flags, arguments.pin) for name in order}
            rounds.append({"order": order, "ns_per_word": times})
            print(
                f"{tokens.name} round {number + 1} ({', '.join(order)}): "
                + "; ".join(
                    f"{bench} " + " ".join(f"{name} {times[name][bench]:.1f}" for name in names)
                    for bench in times[first]
                ),
                flush=True,
            )
        figures = {"idle_cores_before": idle, "rounds": rounds}
        print(f"\n{tokens.name}: {arguments.rounds} interleaved rounds, ns per word [lowest, highest]")
        for bench in rounds[0]["ns_per_word"][first]:
            for name in names:
                own = [r["ns_per_word"][name][bench] for r in rounds]
                ratios = [r["ns_per_word"][name][bench] / r["ns_per_word"][first][bench] for r in rounds]
                entry = {**spread(own), "over_first": statistics.median(ratios)}
                entry["over_first_lowest"], entry["over_first_highest"] = min(ratios), max(ratios)
                figures.setdefault(bench, {})[name] = entry
                print(
                    f"  {bench:<28} {name:<12} {entry['median']:7.1f} [{entry['lowest']:6.1f}, {entry['highest']:6.1f}]"
                    f"  × {first}: {entry['over_first']:.3f} [{min(ratios):.3f}, {max(ratios):.3f}]"
                )
        if SNOWBALL in rounds[0]["ns_per_word"][first]:
            for bench in rounds[0]["ns_per_word"][first]:
                if not bench.startswith("Stemmer::"):
                    continue
                for name in names:
                    ratios = [r["ns_per_word"][name][bench] / r["ns_per_word"][name][SNOWBALL] for r in rounds]
                    figures.setdefault("over_snowball", {}).setdefault(bench, {})[name] = spread(ratios)
                    print(f"  {bench} ÷ Snowball, {name}: {statistics.median(ratios):.3f}")
        saved[tokens.name.removesuffix(".xz")] = figures
    results = {"rounds": arguments.rounds, "pinned": arguments.pin, "builds": builds, "files": saved}
    print(f"\nAs docs/performance.md shows it (rounds_table):\n\n{rounds_table(results)}\n")
    write_json(arguments.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
