#!/usr/bin/env python3
"""Writes the stems of every word list of the corpus, in both modes.

    python3 tools/stem_word_lists.py [--korvel DIR] OUT_DIR [CORPUS_DIR]

CORPUS_DIR defaults to the word lists committed in tests/data/corpus, checked
and unpacked by tools/test_data.py. For each list (`*.txt`, and `*.txt.xz`
unpacked on the fly) and each mode it writes OUT_DIR/<list>.<mode>.stems:
one stem per line, in the order of the list. With --korvel, the korvel installed in DIR (pip install --target DIR)
is the one measured. tools/compare_stems.sh runs it for two builds and
compares the files.
"""

import argparse
import importlib
import lzma
import sys
from pathlib import Path

import test_data

MODES = ("aggressive", "conservative")


def words(path: Path) -> list[str]:
    raw = lzma.decompress(path.read_bytes()) if path.suffix == ".xz" else path.read_bytes()
    return raw.decode("utf-8").split("\n")[:-1]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--korvel", type=Path, help="a folder with korvel installed in it")
    parser.add_argument("out", type=Path)
    parser.add_argument("corpus", type=Path, nargs="?", help="a folder of word lists (default: tests/data/corpus)")
    arguments = parser.parse_args()
    if arguments.korvel:
        sys.path.insert(0, str(arguments.korvel.resolve()))
    korvel = importlib.import_module("korvel")
    if arguments.korvel and not korvel.__file__.startswith(str(arguments.korvel.resolve())):
        raise SystemExit(f"korvel was imported from {korvel.__file__}, not from {arguments.korvel}")
    out, corpus = arguments.out, arguments.corpus or test_data.path("corpus")
    lists = sorted([*corpus.glob("*.txt"), *corpus.glob("*.txt.xz")])
    if not lists:
        print(f"no word lists in {corpus}", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    for path in lists:
        tokens = words(path)
        for mode in MODES:
            stems = [korvel.stem(token, mode) for token in tokens]
            name = path.name.removesuffix(".xz").removesuffix(".txt")
            (out / f"{name}.{mode}.stems").write_text("\n".join(stems) + "\n", encoding="utf-8")
        print(f"{path.name}: {len(tokens):,} words, both modes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
