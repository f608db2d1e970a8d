#!/usr/bin/env python3
"""Writes the fuzzers' seeds from the committed corpus: every 50th token of
running text and every 200th word form, one input a file, into OUT_DIR.

    python3 tests/fuzz/make_seeds.py OUT_DIR

tests/fuzz.sh puts them beside the regression inputs of tests/fuzz/regressions.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import test_data  # noqa: E402  (tools/ is a folder of scripts, not a package)

EVERY = (("hr-text-tokens.txt", 50), ("hr-wordforms.txt", 200))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", type=Path)
    out = parser.parse_args().out
    out.mkdir(parents=True, exist_ok=True)
    written = 0
    for name, every in EVERY:
        lines = test_data.corpus(name).read_bytes().split(b"\n")
        for i, line in enumerate(lines[::every]):
            (out / f"{name}-{i}").write_bytes(line)
            written += 1
    print(f"{written} seeds from the corpus in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
