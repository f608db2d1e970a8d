#!/usr/bin/env python3
"""Writes the stems of every word list of the corpus, in both modes.

    python3 tools/stem_word_lists.py [--korvel DIR] OUT_DIR [CORPUS_DIR]

CORPUS_DIR defaults to the word lists committed in tests/data/corpus, checked
and unpacked by tools/test_data.py. For each list (`*.txt`, and `*.txt.xz`
unpacked on the fly) and each mode it writes OUT_DIR/<list>.<mode>.stems:
one stem per line, in the order of the list. With --korvel, the korvel installed in DIR (pip install --target DIR)
is the one measured. tools/compare_stems.sh runs it for two builds and
compares the files.

Each list and mode is stemmed by a process of its own, as many at once as
the cores it may use (under emulation this is most of the time of a
comparison); the files are the same as one process writes.
"""

import argparse
import importlib
import lzma
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import test_data

MODES = ("aggressive", "conservative")


def words(path: Path) -> list[str]:
    raw = lzma.decompress(path.read_bytes()) if path.suffix == ".xz" else path.read_bytes()
    return raw.decode("utf-8").split("\n")[:-1]


def import_korvel(korvel_dir: Path | None):
    """korvel, from `korvel_dir` when one is given."""
    if korvel_dir:
        sys.path.insert(0, str(korvel_dir.resolve()))
    korvel = importlib.import_module("korvel")
    if korvel_dir and not korvel.__file__.startswith(str(korvel_dir.resolve())):
        raise SystemExit(f"korvel was imported from {korvel.__file__}, not from {korvel_dir}")
    return korvel


def stem_one(korvel_dir: Path | None, path: Path, mode: str, out: Path) -> None:
    """Writes the stems of the list at `path` in `mode` into `out`."""
    korvel = import_korvel(korvel_dir)
    stems = [korvel.stem(token, mode) for token in words(path)]
    out.write_text("\n".join(stems) + "\n", encoding="utf-8")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--korvel", type=Path, help="a folder with korvel installed in it")
    parser.add_argument("--one", nargs=3, metavar=("LIST", "MODE", "OUT"), help=argparse.SUPPRESS)
    parser.add_argument("out", type=Path, nargs="?")
    parser.add_argument("corpus", type=Path, nargs="?", help="a folder of word lists (default: tests/data/corpus)")
    arguments = parser.parse_args()
    if arguments.one:
        path, mode, out = arguments.one
        stem_one(arguments.korvel, Path(path), mode, Path(out))
        return 0
    if arguments.out is None:
        parser.error("OUT_DIR is required")
    import_korvel(arguments.korvel)  # one clear error before any list is started
    out, corpus = arguments.out, arguments.corpus or test_data.path("corpus")
    lists = sorted([*corpus.glob("*.txt"), *corpus.glob("*.txt.xz")])
    if not lists:
        print(f"no word lists in {corpus}", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    korvel = ["--korvel", str(arguments.korvel)] if arguments.korvel else []

    def stem(job: tuple[Path, str]) -> int:
        path, mode = job
        name = path.name.removesuffix(".xz").removesuffix(".txt")
        command = [sys.executable, __file__, *korvel, "--one", str(path), mode, str(out / f"{name}.{mode}.stems")]
        return subprocess.run(command, check=False).returncode

    # The longest lists first, so that the last to finish is a short one.
    jobs = [(path, mode) for path in sorted(lists, key=lambda path: -path.stat().st_size) for mode in MODES]
    with ThreadPoolExecutor(max(1, len(os.sched_getaffinity(0)))) as pool:
        codes = list(pool.map(stem, jobs))
    if any(codes):
        print("stem_word_lists: a list failed (see above)", file=sys.stderr)
        return 1
    for path in lists:
        name = path.name.removesuffix(".xz").removesuffix(".txt")
        count = (out / f"{name}.{MODES[0]}.stems").read_bytes().count(b"\n")
        print(f"{path.name}: {count:,} words, both modes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
