"""How korvel's throughput scales with threads, on the interpreter that runs it.

    python bench/threads.py [TOKEN_FILE] [--copies N] [--rounds N] [--threads 1,2,4,8,...] [--json OUT]

The workload is the token file (default: the committed running text,
tests/data/corpus/hr-text-tokens.txt.xz) taken --copies times (default 8).

First the thread recipe, `stem_all` from stem_threads.py as the docs print
it, timed end to end (the pool, the slices, the stems back in one list in
order), against one thread's `list(map(korvel.stem, words))` in the same
round. Then what each thread does alone: the words split into one
contiguous slice a thread, the threads started together on a barrier, the
time running from then until the last has finished, in these variants:
- `korvel.stem`, looked up as a module attribute at each call;
- `stem`, bound to a local name once in each thread;
- a `functools.partial(korvel.stem)` made in each thread;
- `map(korvel.stem, words)`, which looks the function up once a thread;
- `str.lower` on the same words, for what the interpreter itself scales to.

Every result is checked. Each figure is the median of --rounds interleaved
rounds (each round runs everything at every thread count once, in turn),
with the slowest and fastest round beside it; speed-ups are taken within
this run. The idle cores are counted from /proc/stat over a second before
every round, among the cores this process may use.

On a GIL build threads cannot scale, and the figures show it. Scaling is
judged only where at least 8 cores sat idle before every round and the
workload has a million tokens or more; a smaller one is a smoke run.
"""

import argparse
import functools
import os
import statistics
import sys
import sysconfig
import threading
import time
from pathlib import Path

from benchlib import RUNNING_TEXT, idle_cores, read_tokens, recipe, write_json

import korvel


def module_attribute(words):
    return [korvel.stem(word) for word in words]


def local_binding(words):
    stem = korvel.stem
    return [stem(word) for word in words]


def own_partial(words):
    stem = functools.partial(korvel.stem)
    return [stem(word) for word in words]


def mapped(words):
    return list(map(korvel.stem, words))


def lower(words):
    return [word.lower() for word in words]


VARIANTS = {
    "korvel.stem (module attribute)": (module_attribute, "stem"),
    "stem bound locally in each thread": (local_binding, "stem"),
    "functools.partial(korvel.stem) in each thread": (own_partial, "stem"),
    "map(korvel.stem, words) in each thread": (mapped, "stem"),
    "str.lower": (lower, "lower"),
}


def run_threads(function, slices):
    """Runs `function` on each slice in a thread of its own, all started
    together; returns the seconds taken and the results, slice by slice."""
    results = [None] * len(slices)
    start = threading.Barrier(len(slices) + 1)

    def work(i):
        start.wait()
        results[i] = function(slices[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(slices))]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    for thread in threads:
        thread.join()
    return time.perf_counter() - began, results


def split(words, parts):
    size = -(-len(words) // parts)
    return [words[i : i + size] for i in range(0, len(words), size)]


def gil_enabled():
    return getattr(sys, "_is_gil_enabled", lambda: True)()


def rates(seconds, tokens, counts):
    """M tokens a second: median, slowest and fastest round, for each count."""
    return {
        str(n): {
            "median": tokens / statistics.median(seconds[n]) / 1e6,
            "slowest": tokens / max(seconds[n]) / 1e6,
            "fastest": tokens / min(seconds[n]) / 1e6,
        }
        for n in counts
    }


def cell(rate, base):
    return f"{rate['median']:.2f} [{rate['slowest']:.2f}, {rate['fastest']:.2f}] {rate['median'] / base:.1f}x"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tokens", type=Path, nargs="?", default=RUNNING_TEXT)
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", default="")
    parser.add_argument("--variants", default="", help="comma-separated numbers of the variants to run (1-based)")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args()
    if arguments.rounds < 5:
        parser.error("at least 5 rounds: each figure is a median")

    cores = len(os.sched_getaffinity(0))
    counts = [int(n) for n in arguments.threads.split(",")] if arguments.threads else [1, 2, 4, 8, cores]
    counts = sorted(set(counts))
    variants = dict(VARIANTS.items())
    if arguments.variants:
        names = list(VARIANTS)
        variants = {names[int(n) - 1]: VARIANTS[names[int(n) - 1]] for n in arguments.variants.split(",")}
    stem_all = recipe("# stem_threads.py", "stem_threads").stem_all

    tokens = read_tokens(arguments.tokens)
    # Each copy is made of str objects of its own, as a longer text would be.
    words = [("".join(list(token))) for _ in range(arguments.copies) for token in tokens]
    expected = {"stem": list(map(korvel.stem, words)), "lower": [word.lower() for word in words]}

    free_threaded = sysconfig.get_config_var("Py_GIL_DISABLED") == 1
    build = " free-threaded" if free_threaded else ""
    print(f"Python {sys.version.split()[0]}{build}, GIL {'on' if gil_enabled() else 'off'}")
    print(f"{arguments.tokens.name} x{arguments.copies}: {len(words):,} tokens; {arguments.rounds} rounds")
    print(f"cores this process may use: {cores} ({sorted(os.sched_getaffinity(0))})")

    idle = []
    one_thread = []
    recipe_seconds = {n: [] for n in counts}
    seconds = {(name, n): [] for name in variants for n in counts}
    for _ in range(arguments.rounds):
        idle.append(idle_cores())
        began = time.perf_counter()
        stems = list(map(korvel.stem, words))
        one_thread.append(time.perf_counter() - began)
        if stems != expected["stem"]:
            raise SystemExit("one thread's map gave other stems than before")
        del stems
        for n in counts:
            began = time.perf_counter()
            stems = stem_all(words, n)
            recipe_seconds[n].append(time.perf_counter() - began)
            if stems != expected["stem"]:
                raise SystemExit(f"stem_all on {n} threads gave wrong results")
            del stems
            slices = split(words, n)
            for name, (function, kind) in variants.items():
                taken, results = run_threads(function, slices)
                if [stem for part in results for stem in part] != expected[kind]:
                    raise SystemExit(f"{name} on {n} threads gave wrong results")
                seconds[(name, n)].append(taken)
                del results

    base = len(words) / statistics.median(one_thread) / 1e6
    recipe_rates = rates(recipe_seconds, len(words), counts)
    variant_rates = {name: rates({n: seconds[(name, n)] for n in counts}, len(words), counts) for name in variants}
    print(f"idle cores before each round: {', '.join(f'{value:.1f}' for value in idle)} of {cores}")
    print()
    print(
        "stem_all(words, threads), end to end: M tokens/s, median [slowest, fastest round], "
        f"and the speed-up against one thread's list(map(korvel.stem, words)) at {base:.2f} M tokens/s"
    )
    print("| threads | " + " | ".join(str(n) for n in counts) + " |")
    print("| --- |" + " ---: |" * len(counts))
    print("| stem_all | " + " | ".join(cell(recipe_rates[str(n)], base) for n in counts) + " |")
    print()
    print("each thread on its own slice, from a barrier to the last thread's end: M tokens/s, and the")
    print("speed-up against one thread's list(map(korvel.stem, words)) above")
    print("| variant | " + " | ".join(f"{n} thread{'s' if n > 1 else ''}" for n in counts) + " |")
    print("| --- |" + " ---: |" * len(counts))
    for name in variants:
        print(f"| {name} | " + " | ".join(cell(variant_rates[name][str(n)], base) for n in counts) + " |")
    print()
    print(f"GIL {'on' if gil_enabled() else 'off'} at the end")
    verdict = judge(len(words), min(idle), recipe_rates, base)
    print(verdict)
    figures = {
        "free_threaded": free_threaded,
        "tokens_file": arguments.tokens.name,
        "copies": arguments.copies,
        "tokens": len(words),
        "rounds": arguments.rounds,
        "cores": cores,
        "idle_cores_before_each_round": [round(value, 2) for value in idle],
        "one_thread_map_m_tokens_per_s": base,
        "stem_all_m_tokens_per_s": recipe_rates,
        "stem_all_speed_up": {n: rate["median"] / base for n, rate in recipe_rates.items()},
        "each_thread_m_tokens_per_s": variant_rates,
        "verdict": verdict,
    }
    print("\nAs docs/recipes.md shows it (docs_table):\n")
    print(docs_table({"python": sys.version.split()[0], **figures}))
    write_json(arguments.json, figures)
    return 0


# The rows of the table in docs/recipes.md, as it names them.
DOCS_ROWS = {
    "map(korvel.stem, words) in each thread": "`list(map(korvel.stem, words))` in each thread, on its own slice",
    "korvel.stem (module attribute)": "`[korvel.stem(word) for word in words]` in each thread",
    "str.lower": "`[word.lower() for word in words]` in each thread, factor over itself on 1 thread",
}


def docs_table(results):
    """The table of docs/recipes.md, from what --json saved: M tokens a
    second, the median of the rounds, and in brackets the factor over one
    thread's list(map(korvel.stem, words)) (str.lower's over itself on the
    fewest threads)."""
    counts = sorted(results["stem_all_m_tokens_per_s"], key=int)
    base = results["one_thread_map_m_tokens_per_s"]
    build = "free-threaded" if results["free_threaded"] else "GIL"
    lines = [
        f"| on {results['python']}{'t' if results['free_threaded'] else ''}, {build} | "
        + " | ".join(f"{n} thread{'s' if n != '1' else ''}" for n in counts)
        + " |",
        "| --- |" + " ---: |" * len(counts),
    ]

    def row(label, rates, over):
        cells = [f"{rates[n]['median']:.2f} ({rates[n]['median'] / over:.1f})" for n in counts]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")

    row("`stem_all(words, threads)`, the recipe, end to end", results["stem_all_m_tokens_per_s"], base)
    each = results["each_thread_m_tokens_per_s"]
    for name, label in DOCS_ROWS.items():
        if name in each:
            row(label, each[name], base if name != "str.lower" else each[name][counts[0]]["median"])
    return "\n".join(lines)


def judge(tokens, fewest_idle, recipe_rates, base):
    """Whether this run can show the recipe's scaling: 8 threads where 8
    cores sat idle, on a real workload."""
    if gil_enabled():
        return "the GIL was on: threads run one at a time, and no scaling is to be judged"
    if tokens < 1_000_000:
        return f"a smoke run on {tokens:,} tokens, not a measurement: scaling is not judged from it"
    if fewest_idle < 8:
        return f"as few as {fewest_idle:.1f} cores sat idle before a round (fewer than 8): scaling is not judged"
    if "8" not in recipe_rates:
        return "no run on 8 threads: scaling is not judged"
    speed_up = recipe_rates["8"]["median"] / base
    aim = "meets" if speed_up >= 5 else "falls short of"
    return f"at least {fewest_idle:.1f} cores sat idle: stem_all on 8 threads ran {speed_up:.1f}x, which {aim} 5x"


if __name__ == "__main__":
    sys.exit(main())
