#!/usr/bin/env python3
"""Verifies and unpacks the test data committed in tests/data.

    python3 tools/test_data.py check
    python3 tools/test_data.py unpack [DEST]

tests/data holds the word lists and the Unicode data xz-compressed, and
SHA256SUMS the sha256 of each compressed file and of each file unpacked.
`check` verifies the compressed files; `unpack` verifies them too, then lays
out DEST/corpus/*.txt and DEST/unicode/16.0.0/*.json (with the Unicode
data's LICENSE and a SHA256SUMS of its own, which the table generator
reads), verifies what it wrote, and prints DEST. A file in DEST that already
has the right sum is left as it is, so a second unpack only reads. DEST
defaults to build/test-data, or KORVEL_TEST_DATA_DIR when that is set. Any
mismatch stops with the name of the file.

Imported, it gives the tests and benchmarks a path to a file of the data
(unpacked on first use) or the lines of a word list.

Standard library only, so that it runs wherever Python does.
"""

from __future__ import annotations

import argparse
import hashlib
import lzma
import os
import shutil
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
DATA = REPO / "tests" / "data"
DEFAULT_DEST = REPO / "build" / "test-data"
UNICODE = "unicode/16.0.0"
# What unpack copies as it is, beside the unpacked files.
COPIED = (f"{UNICODE}/LICENSE",)


class DataError(Exception):
    """A file of the test data is missing or does not match its sum."""


def sums(data: Path = DATA) -> dict[str, str]:
    """The sums of SHA256SUMS, by path relative to tests/data (compressed)
    or to the unpacked folder (unpacked)."""
    listing = data / "SHA256SUMS"
    try:
        text = listing.read_text(encoding="ascii")
    except OSError as error:
        raise DataError(f"{listing} cannot be read: {error}") from None
    found = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        digest, _, name = line.partition("  ")
        if len(digest) != 64 or not name:
            raise DataError(f"{listing}:{number}: not a line of sha256sum: {line!r}")
        found[name] = digest
    return found


def packed(data: Path = DATA) -> dict[str, str]:
    """The name of each unpacked file, by the name of its .xz."""
    names = sums(data)
    return {name: name.removesuffix(".xz") for name in names if name.endswith(".xz")}


def digest_of(path: Path) -> str:
    hasher = hashlib.sha256()
    with open(path, "rb") as source:
        while block := source.read(1 << 20):
            hasher.update(block)
    return hasher.hexdigest()


def verify(path: Path, expected: str, name: str) -> None:
    if not path.is_file():
        raise DataError(f"{name} is missing (looked for {path})")
    actual = digest_of(path)
    if actual != expected:
        raise DataError(f"{name} does not match SHA256SUMS: {path} has sha256 {actual}, expected {expected}")


def check(data: Path = DATA) -> list[str]:
    """Verifies every committed file against SHA256SUMS; its names. Each
    .xz must have the sum of its unpacked file listed too."""
    names = sums(data)
    committed = [name for name in names if name.endswith(".xz") or name in COPIED]
    for name, unpacked in packed(data).items():
        if unpacked not in names:
            raise DataError(f"SHA256SUMS lists {name} but not the sum of {unpacked}, its unpacked file")
    for name in committed:
        verify(data / name, names[name], name)
    return committed


class _Hashing:
    """A binary file that hashes what is written to it."""

    def __init__(self, out):
        self.out, self.hasher = out, hashlib.sha256()

    def write(self, block):
        self.hasher.update(block)
        return self.out.write(block)


def _write_verified(target: Path, name: str, expected: str, write) -> None:
    """Writes target through a temporary file beside it, which takes its
    place only once its sum is right: another process never sees half a
    file, nor a wrong one."""
    target.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=target.parent, prefix=f".{target.name}.")
    try:
        with os.fdopen(handle, "wb") as out:
            hashing = _Hashing(out)
            write(hashing)
        if hashing.hasher.hexdigest() != expected:
            raise DataError(
                f"{name} does not match SHA256SUMS once unpacked: sha256 {hashing.hasher.hexdigest()}, "
                f"expected {expected}"
            )
        os.chmod(temporary, 0o644)
        os.replace(temporary, target)
    except BaseException:
        Path(temporary).unlink(missing_ok=True)
        raise


def _has(path: Path, expected: str) -> bool:
    return path.is_file() and digest_of(path) == expected


def unpack(dest: Path | None = None, data: Path = DATA) -> Path:
    """Verifies the committed data and lays it out unpacked in dest; dest."""
    dest = Path(dest if dest is not None else default_dest())
    names = sums(data)
    check(data)
    for name, unpacked in packed(data).items():
        if _has(dest / unpacked, names[unpacked]):
            continue

        def write(out, name=name):
            with lzma.open(data / name) as source:
                shutil.copyfileobj(source, out, 1 << 20)

        try:
            _write_verified(dest / unpacked, unpacked, names[unpacked], write)
        except lzma.LZMAError as error:
            raise DataError(f"{name} cannot be unpacked: {error}") from None
    for name in COPIED:
        if not _has(dest / name, names[name]):
            _write_verified(
                dest / name, name, names[name], lambda out, name=name: out.write((data / name).read_bytes())
            )
    # The generator of the Unicode tables verifies its inputs by a
    # SHA256SUMS in their own folder.
    listing = "".join(
        f"{names[unpacked]}  {Path(unpacked).name}\n"
        for unpacked in sorted(packed(data).values())
        if unpacked.startswith(UNICODE + "/")
    ).encode("ascii")
    own = dest / UNICODE / "SHA256SUMS"
    if not own.is_file() or own.read_bytes() != listing:
        _write_verified(
            own, f"{UNICODE}/SHA256SUMS", hashlib.sha256(listing).hexdigest(), lambda out: out.write(listing)
        )
    return dest


def default_dest() -> Path:
    where = os.environ.get("KORVEL_TEST_DATA_DIR")
    return Path(where) if where else DEFAULT_DEST


_unpacked: dict[Path, Path] = {}


def path(name: str) -> Path:
    """The unpacked file `name` (say "corpus/hr-text-tokens.txt" or
    "unicode/16.0.0"), unpacked and verified on the first call."""
    dest = default_dest()
    if dest not in _unpacked:
        _unpacked[dest] = unpack(dest)
    return _unpacked[dest] / name


def corpus(name: str) -> Path:
    """The unpacked word list `name` (say "hr-text-tokens.txt")."""
    return path(f"corpus/{name}")


def words(name: str) -> list[str]:
    """The lines of the word list `name`, without their line ends."""
    return corpus(name).read_text(encoding="utf-8").split("\n")[:-1]


def corpus_lists() -> list[str]:
    """The names of the word lists, unpacked ("hr-text-tokens.txt", ...)."""
    return sorted(Path(name).name for name in packed().values() if name.startswith("corpus/"))


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", type=Path, default=DATA, help="the folder of compressed data (default tests/data)")
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("check", help="verify the committed files against SHA256SUMS")
    unpack_command = commands.add_parser("unpack", help="verify, then unpack into DEST and print DEST")
    unpack_command.add_argument("dest", type=Path, nargs="?", help="default: build/test-data or KORVEL_TEST_DATA_DIR")
    arguments = parser.parse_args(argv)
    try:
        if arguments.command == "check":
            checked = check(arguments.data)
            print(f"test data: {len(checked)} files match SHA256SUMS")
        else:
            print(unpack(arguments.dest, arguments.data))
    except (DataError, OSError) as error:
        print(f"test_data: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
