"""How korvel's throughput scales with threads, on the interpreter that runs it.

    python bench/threads.py [TOKEN_FILE] [--copies N] [--rounds N] [--threads 1,2,4,8,...]

The workload is the token file (default: the corpus's running text,
hr-text-tokens.txt, committed in tests/data) taken --copies times (default 8), split into one contiguous slice a
thread; the threads start together on a barrier, and the time runs from
then until the last has finished. Every result is checked against a
one-thread run. Each figure is the median of --rounds interleaved rounds
(each round runs every variant at every thread count once, in turn), with
the lowest and highest round beside it; speed-ups are taken within this run.

The variants tell the causes apart:
- `korvel.stem`, looked up as a module attribute at each call;
- `stem`, bound to a local name once in each thread;
- a `functools.partial(korvel.stem)` made in each thread;
- `map(korvel.stem, words)`, which looks the function up once a thread;
- `str.lower` on the same words, for what the interpreter itself scales to.

On a GIL build threads cannot scale, and the figures show it. Scaling is
judged only where at least 8 cores are free (the cores this process may use,
less the load average at the start) and the workload has a million tokens or
more; a smaller one, like the committed sample, is a smoke run.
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

import korvel

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
import test_data  # noqa: E402  (tools/ is a folder of scripts, not a package)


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tokens", type=Path, nargs="?", help="one token a line (default: hr-text-tokens.txt)")
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", default="")
    parser.add_argument("--variants", default="", help="comma-separated numbers of the variants to run (1-based)")
    arguments = parser.parse_args()
    if arguments.rounds < 5:
        parser.error("at least 5 rounds: each figure is a median")
    arguments.tokens = arguments.tokens or test_data.corpus("hr-text-tokens.txt")

    cores = len(os.sched_getaffinity(0))
    counts = [int(n) for n in arguments.threads.split(",")] if arguments.threads else [1, 2, 4, 8, cores]
    counts = sorted(set(counts))
    variants = dict(VARIANTS.items())
    if arguments.variants:
        names = list(VARIANTS)
        variants = {names[int(n) - 1]: VARIANTS[names[int(n) - 1]] for n in arguments.variants.split(",")}

    raw = arguments.tokens.read_text(encoding="utf-8").split("\n")
    tokens = [token for token in raw if token]
    # Each copy is made of str objects of its own, as a longer text would be.
    words = [("".join(list(token))) for _ in range(arguments.copies) for token in tokens]
    expected = {"stem": [korvel.stem(word) for word in words], "lower": [word.lower() for word in words]}

    free_threaded = sysconfig.get_config_var("Py_GIL_DISABLED") == 1
    load_before = os.getloadavg()
    build = " free-threaded" if free_threaded else ""
    print(f"Python {sys.version.split()[0]}{build}, GIL {'on' if gil_enabled() else 'off'}")
    print(f"{arguments.tokens.name} x{arguments.copies}: {len(words):,} tokens; {arguments.rounds} rounds")
    print(f"cores: {cores} ({sorted(os.sched_getaffinity(0))}); load average {load_before[0]:.2f} at the start")

    seconds = {(name, n): [] for name in variants for n in counts}
    for _ in range(arguments.rounds):
        for n in counts:
            slices = split(words, n)
            for name, (function, kind) in variants.items():
                taken, results = run_threads(function, slices)
                if [stem for part in results for stem in part] != expected[kind]:
                    raise SystemExit(f"{name} on {n} threads gave wrong results")
                seconds[(name, n)].append(taken)
    load_after = os.getloadavg()

    def rate(name, n, pick=statistics.median):
        return len(words) / pick(seconds[(name, n)]) / 1e6

    print()
    print("M tokens/s, median [slowest, fastest round]; speed-up against the same variant on one thread")
    print("| variant | " + " | ".join(f"{n} thread{'s' if n > 1 else ''}" for n in counts) + " |")
    print("| --- |" + " ---: |" * len(counts))
    for name in variants:
        cells = []
        for n in counts:
            cells.append(
                f"{rate(name, n):.2f} [{rate(name, n, max):.2f}, {rate(name, n, min):.2f}] "
                f"{rate(name, n) / rate(name, counts[0]):.1f}x"
            )
        print(f"| {name} | " + " | ".join(cells) + " |")
    plain = next(iter(variants))
    print()
    print(f"throughput against {plain} on {counts[0]} thread, same run")
    print("| variant | " + " | ".join(f"{n}" for n in counts) + " |")
    print("| --- |" + " ---: |" * len(counts))
    for name in variants:
        print(f"| {name} | " + " | ".join(f"{rate(name, n) / rate(plain, counts[0]):.1f}x" for n in counts) + " |")
    print()
    gil = "on" if gil_enabled() else "off"
    print(f"GIL {gil} at the end; load average {load_after[0]:.2f} at the end (this run's threads included)")
    # The load at the start is what other work on the machine left free.
    free = cores - load_before[0]
    if len(words) < 1_000_000:
        print(f"a smoke run on {len(words):,} tokens, not a measurement: scaling is not judged from it")
    elif free < 8:
        print(f"about {free:.1f} cores were free (fewer than 8): scaling is not judged from this run")
    else:
        print(f"about {free:.1f} cores were free: scaling can be judged from this run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
