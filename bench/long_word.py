"""How long one call of korvel.stem takes on a very long word: the time
before a Ctrl-C is seen, since the native code does not check for signals.

    python bench/long_word.py [--megabytes N] [--rounds N] [--json OUT]

The words are made of a short word repeated to N megabytes of UTF-8
(default 200): one all ASCII ("kuca"), and one with a letter outside ASCII
("kuća"), which korvel reads and rewrites on its general path. Each figure
is the median of --rounds calls (default 3), with the fastest and slowest
beside it, in seconds; the idle cores are counted before each word.
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

from benchlib import idle_cores, write_json

import korvel

PIECES = {"ASCII": "kuca", "with ć": "kuća"}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args()
    size = arguments.megabytes * 10**6
    figures = {"megabytes": arguments.megabytes, "rounds": arguments.rounds, "words": {}}
    print(f"korvel.stem on one word of {arguments.megabytes} MB of UTF-8, seconds: median [fastest, slowest]")
    for name, piece in PIECES.items():
        word = piece * (size // len(piece.encode("utf-8")))
        idle = idle_cores()
        seconds = []
        for _ in range(arguments.rounds):
            start = time.perf_counter()
            stem = korvel.stem(word)
            seconds.append(time.perf_counter() - start)
            del stem
        median = statistics.median(seconds)
        spread = f"[{min(seconds):.2f}, {max(seconds):.2f}]"
        print(f"  {name} ({piece!r} repeated): {median:.2f} {spread}, {idle:.1f} cores idle before")
        figures["words"][name] = {
            "piece": piece,
            "utf8_bytes": len(word.encode("utf-8")),
            "seconds": {"median": median, "fastest": min(seconds), "slowest": max(seconds)},
            "idle_cores_before": idle,
        }
        del word
    write_json(arguments.json, figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
