"""Times two of the recipes (docs/recipes.md) on the corpus's running text
(hr-text-tokens.txt, committed in tests/data) and prints the figures that
page quotes, naming the file and the tokens:

1. the process pool (stem_file.py) on that text taken 100 times, one token a
   line, against reading and stemming it line by line in one process, with
   the peak resident memory of every process;
2. stemming each distinct token once (distinct_stems.py) on that text taken
   three times, against stemming every token, with polars and with a plain
   Python list.

    python bench/recipes.py [--corpus FILE] [--cores N ...]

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
import types
from pathlib import Path

import korvel

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tools"))
import markdown_blocks  # noqa: E402  (the one reader of the pages)
import test_data  # noqa: E402  (tools/ is a folder of scripts, not a package)


def recipe_block(first_line):
    try:
        return markdown_blocks.python_block(first_line, REPO)
    except LookupError as error:
        raise SystemExit(str(error)) from None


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
    text = corpus.read_bytes()
    big = folder / "text-100-times.txt"
    with open(big, "wb") as out:
        for _ in range(100):
            out.write(text)
    tokens = sum(len(line.split()) for line in text.decode("utf-8").splitlines()) * 100
    (folder / "stem_file.py").write_text(recipe_block("# stem_file.py"), encoding="utf-8")
    size = big.stat().st_size / 1e6
    print(f"process pool (stem_file.py): {corpus} taken 100 times, {size:.0f} MB, {tokens:,} tokens")
    seconds, _ = run_child(ONE_PROCESS, big, os.devnull)
    print(f"  one process, line by line: {seconds:.1f} s")
    for n in cores:
        seconds, peak = run_child(POOL, folder, big, n)
        print(f"  the recipe on {n} cores: {seconds:.1f} s, the largest process at {int(peak) / 1024:.0f} MB")
    big.unlink()


def ns_per_token(function, tokens, rounds=5):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        function(tokens)
        times.append(time.perf_counter() - start)
    return statistics.median(times) / len(tokens) * 1e9


def repeated_tokens(corpus):
    import polars as pl

    recipe = types.ModuleType("distinct_stems")
    exec(compile(recipe_block("# distinct_stems.py"), "distinct_stems.py", "exec"), recipe.__dict__)
    tokens = corpus.read_text(encoding="utf-8").split("\n")[:-1] * 3
    print(
        f"repeated tokens (distinct_stems.py): {corpus} taken three times, {len(tokens):,} tokens, "
        f"{len(set(tokens)):,} distinct; ns a token, median of 5"
    )
    frame = pl.DataFrame({"word": tokens}, schema={"word": pl.String})

    def polars_every(_):
        frame.with_columns(pl.col("word").map_elements(korvel.stem, return_dtype=pl.String).alias("stem"))

    def polars_distinct(_):
        recipe.with_stems_of_distinct(frame)

    def list_every(words):
        [korvel.stem(word) for word in words]

    ways = (("polars", polars_every, polars_distinct), ("Python list", list_every, recipe.stem_all))
    for name, every, distinct in ways:
        print(
            f"  {name}: every token {ns_per_token(every, tokens):.0f}, "
            f"distinct tokens once {ns_per_token(distinct, tokens):.0f}"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", type=Path, help="running text, one token a line (default: hr-text-tokens.txt)")
    parser.add_argument("--cores", type=int, nargs="*", default=[2, 8, os.cpu_count() or 1])
    args = parser.parse_args()
    if args.corpus is None:
        args.corpus = test_data.corpus("hr-text-tokens.txt")
    if not args.corpus.is_file():
        raise SystemExit(f"{args.corpus} is missing")
    with tempfile.TemporaryDirectory() as folder:
        process_pool(args.corpus, args.cores, Path(folder))
    repeated_tokens(args.corpus)


if __name__ == "__main__":
    main()
