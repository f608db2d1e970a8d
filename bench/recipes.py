"""Times two of the docs' recipes on running text, one token a line (by
default the committed tests/data/corpus/hr-text-tokens.txt.xz), and prints
the figures the docs quote, naming the file and the tokens:

1. the process pool (stem_file.py) on that text taken 100 times, one token a
   line, against reading and stemming it line by line in one process, with
   the peak resident memory of every process;
2. stemming each distinct token once (distinct_stems.py) on that text taken
   three times, against stemming every token, with polars and with a plain
   Python list, where every token is stemmed by `list(map(korvel.stem,
   tokens))` as the docs advise (and, for comparison, by a list
   comprehension).

    python bench/recipes.py [--corpus FILE] [--cores N ...] [--json OUT]

It needs korvel and polars installed (bench/recipes.sh installs them into a
venv under build/). The big file is written to a temporary folder and
removed at the end.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from benchlib import RUNNING_TEXT, idle_cores, python_block, read_text, recipe, write_json

import korvel


def run_child(code, *args):
    """Runs code in a fresh interpreter, its output discarded; its wall time
    in seconds and what it printed on standard error."""
    start = time.perf_counter()
    done = subprocess.run(
        [sys.executable, "-c", code, *map(str, args)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE
    )
    return time.perf_counter() - start, done.stderr.decode()


ONE_PROCESS = """
import sys
import korvel
with open(sys.argv[1], encoding="utf-8") as text, open(sys.argv[2], "w", encoding="utf-8") as out:
    for line in text:
        out.write(" ".join(map(korvel.stem, line.split())) + "\\n")
"""

# The recipe's main(), then the peak resident memory of the largest process,
# in kB: this one's (VmHWM: ru_maxrss would keep the peak of the process it
# was forked from) or a worker's (the workers are forked from this one).
POOL = """
import resource
import sys
sys.path.insert(0, sys.argv[1])
import stem_file
stem_file.main(sys.argv[2], int(sys.argv[3]))
own = next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:"))
print(max(own, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss), file=sys.stderr)
"""


def process_pool(corpus, cores, folder):
    text = read_text(corpus).encode("utf-8")
    big = folder / "text-100-times.txt"
    with open(big, "wb") as out:
        for _ in range(100):
            out.write(text)
    tokens = sum(len(line.split()) for line in text.decode("utf-8").splitlines()) * 100
    (folder / "stem_file.py").write_text(python_block("# stem_file.py"), encoding="utf-8")
    size = big.stat().st_size / 1e6
    print(f"process pool (stem_file.py): {corpus} taken 100 times, {size:.0f} MB, {tokens:,} tokens")
    figures = {"megabytes": size, "tokens": tokens, "idle_cores_before": idle_cores()}
    seconds, _ = run_child(ONE_PROCESS, big, os.devnull)
    print(f"  one process, line by line: {seconds:.1f} s")
    figures["one_process_seconds"] = seconds
    figures["recipe"] = {}
    for n in cores:
        idle = idle_cores()
        seconds, peak = run_child(POOL, folder, big, n)
        print(
            f"  the recipe on {n} cores: {seconds:.1f} s, the largest process at {int(peak) / 1024:.0f} MB "
            f"({idle:.1f} cores idle before)"
        )
        figures["recipe"][str(n)] = {
            "seconds": seconds,
            "largest_process_mb": int(peak) / 1024,
            "idle_cores_before": idle,
        }
    big.unlink()
    return figures


def repeated_tokens(corpus, rounds):
    import polars as pl

    distinct_stems = recipe("# distinct_stems.py", "distinct_stems")
    tokens = [token for token in read_text(corpus).split("\n") if token] * 3
    print(
        f"repeated tokens (distinct_stems.py): {corpus.name} taken three times, {len(tokens):,} tokens, "
        f"{len(set(tokens)):,} distinct; ns a token, median of {rounds} interleaved rounds [lowest, highest]"
    )
    frame = pl.DataFrame({"word": tokens}, schema={"word": pl.String})

    def polars_every(_):
        frame.with_columns(pl.col("word").map_elements(korvel.stem, return_dtype=pl.String).alias("stem"))

    def polars_distinct(_):
        distinct_stems.with_stems_of_distinct(frame)

    def list_map(words):
        return list(map(korvel.stem, words))

    def list_comprehension(words):
        return [korvel.stem(word) for word in words]

    ways = {
        "polars, every token": polars_every,
        "polars, distinct tokens once": polars_distinct,
        "list, every token: list(map(korvel.stem, tokens))": list_map,
        "list, every token: [korvel.stem(t) for t in tokens]": list_comprehension,
        "list, distinct tokens once: stem_all(tokens)": distinct_stems.stem_all,
    }
    if distinct_stems.stem_all(tokens) != list_map(tokens):
        raise SystemExit("distinct_stems.stem_all gives other stems than map")
    idle = idle_cores()
    runs = interleaved(ways, tokens, rounds)
    figures = {"tokens": len(tokens), "distinct": len(set(tokens)), "idle_cores_before": idle, "ns_per_token": {}}
    for name, values in runs.items():
        print(f"  {name}: {statistics.median(values):.0f} [{min(values):.0f}, {max(values):.0f}]")
        figures["ns_per_token"][name] = {
            "median": statistics.median(values),
            "lowest": min(values),
            "highest": max(values),
        }
    return figures


def interleaved(ways, tokens, rounds):
    """ns a token of each way in each round; a round runs every way once, in turn."""
    runs = {name: [] for name in ways}
    for _ in range(rounds):
        for name, way in ways.items():
            start = time.perf_counter()
            way(tokens)
            runs[name].append((time.perf_counter() - start) / len(tokens) * 1e9)
    return runs


# The table of docs/recipes.md: each way, its key for every token and its
# key for distinct tokens once (or None).
DISTINCT_ROWS = {
    "polars, `map_elements`": ("polars, every token", "polars, distinct tokens once"),
    "Python list, `list(map(korvel.stem, tokens))`": (
        "list, every token: list(map(korvel.stem, tokens))",
        "list, distinct tokens once: stem_all(tokens)",
    ),
    "Python list, `[korvel.stem(t) for t in tokens]`": ("list, every token: [korvel.stem(t) for t in tokens]", None),
}


def distinct_table(results):
    """The repeated-tokens table of docs/recipes.md, from what --json saved:
    ns a token, the median of the rounds."""
    found = results["repeated_tokens"]["ns_per_token"]
    lines = ["| way | every token | distinct tokens once |", "| --- | ---: | ---: |"]
    for label, keys in DISTINCT_ROWS.items():
        cells = [f"{found[key]['median']:,.0f}" if key else "" for key in keys]
        lines.append(f"| {label} | {cells[0]} | {cells[1]} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", type=Path, default=RUNNING_TEXT)
    parser.add_argument("--cores", type=int, nargs="*", default=[2, 8, len(os.sched_getaffinity(0))])
    parser.add_argument("--rounds", type=int, default=7, help="rounds of the repeated-tokens timing (default 7)")
    parser.add_argument("--skip-pool", action="store_true", help="time only the repeated-tokens recipe")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    args = parser.parse_args()
    figures = {"corpus": args.corpus.name, "cores": len(os.sched_getaffinity(0))}
    if not args.skip_pool:
        with tempfile.TemporaryDirectory() as folder:
            figures["process_pool"] = process_pool(args.corpus, args.cores, Path(folder))
    figures["repeated_tokens"] = repeated_tokens(args.corpus, args.rounds)
    print("\nAs docs/recipes.md shows it (distinct_table):\n")
    print(distinct_table(figures))
    write_json(args.json, figures)


if __name__ == "__main__":
    main()
