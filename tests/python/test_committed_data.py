"""The committed test data (tests/data) matches its sums, and
tools/test_data.py lays it out unpacked, verified, and refuses data that
does not match, naming the file."""

import hashlib
import shutil
import subprocess
import sys

import pytest
from conftest import REPO, test_data

DATA = REPO / "tests" / "data"
TOOL = REPO / "tools" / "test_data.py"
SUMS_LINES = (DATA / "SHA256SUMS").read_text(encoding="ascii").splitlines()
UNPACKED = (
    "corpus/hr-text-tokens.txt",
    "corpus/hr-wordforms-full.txt",
    "corpus/hr-wordforms.txt",
    "unicode/16.0.0/DerivedCoreProperties.json",
    "unicode/16.0.0/SpecialCasing.json",
    "unicode/16.0.0/UnicodeData.json",
)


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), *map(str, args)], capture_output=True, text=True)


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def test_every_committed_file_matches_its_sum_and_has_a_notice():
    result = run("check")
    assert result.returncode == 0, result.stderr
    committed = {path.relative_to(DATA).as_posix() for path in DATA.rglob("*") if path.is_file()}
    assert committed - {"SHA256SUMS", "NOTICE.md"} == set(test_data.check()), "a file of tests/data has no sum"
    assert set(test_data.packed().values()) == set(UNPACKED)
    notice = (DATA / "NOTICE.md").read_text(encoding="utf-8")
    for name in test_data.packed():
        assert name.rsplit("/", 1)[-1] in notice, f"NOTICE.md does not name {name}"


def test_unpack_lays_out_every_file_verified_and_does_nothing_the_second_time(tmp_path):
    dest = tmp_path / "data"
    first = run("unpack", dest)
    assert first.returncode == 0, first.stderr
    assert first.stdout.strip() == str(dest)
    sums = test_data.sums()
    for name in UNPACKED:
        assert sha256(dest / name) == sums[name], name
    assert sha256(dest / "unicode/16.0.0/LICENSE") == sums["unicode/16.0.0/LICENSE"]
    # The table generator's own listing, as the data's distributor gives it.
    listing = (dest / "unicode/16.0.0/SHA256SUMS").read_text(encoding="ascii").splitlines()
    assert sorted(listing) == sorted(f"{sums[name]}  {name.rsplit('/', 1)[1]}" for name in UNPACKED[3:])

    files = sorted(path for path in dest.rglob("*") if path.is_file())
    before = {path: path.stat().st_mtime_ns for path in files}
    again = run("unpack", dest)
    assert again.returncode == 0, again.stderr
    assert {path: path.stat().st_mtime_ns for path in files} == before
    assert sorted(path for path in dest.rglob("*") if path.is_file()) == files  # no temporary left

    # A damaged unpacked file is unpacked afresh.
    damaged = dest / "corpus/hr-text-tokens.txt"
    damaged.write_bytes(damaged.read_bytes()[:-1])
    assert run("unpack", dest).returncode == 0
    assert sha256(damaged) == sums["corpus/hr-text-tokens.txt"]


def flip_first_digit(listing, name):
    lines = listing.read_text(encoding="ascii").splitlines()
    for i, line in enumerate(lines):
        digest, path = line.split("  ", 1)
        if path == name:
            lines[i] = ("1" if digest[0] == "0" else "0") + digest[1:] + "  " + path
    listing.write_text("\n".join(lines) + "\n", encoding="ascii")


def damage_xz(data):
    path = data / "corpus/hr-text-tokens.txt.xz"
    raw = bytearray(path.read_bytes())
    raw[len(raw) // 2] ^= 0xFF
    path.write_bytes(bytes(raw))


@pytest.mark.parametrize(
    "damage, command, named",
    [
        (damage_xz, "check", "corpus/hr-text-tokens.txt.xz does not match SHA256SUMS"),
        (lambda data: (data / "unicode/16.0.0/LICENSE").unlink(), "check", "unicode/16.0.0/LICENSE is missing"),
        (
            lambda data: flip_first_digit(data / "SHA256SUMS", "corpus/hr-wordforms.txt"),
            "unpack",
            "corpus/hr-wordforms.txt does not match SHA256SUMS once unpacked",
        ),
        (
            lambda data: (data / "SHA256SUMS").write_text(
                "".join(line + "\n" for line in SUMS_LINES if not line.endswith("SpecialCasing.json")),
                encoding="ascii",
            ),
            "check",
            "not the sum of unicode/16.0.0/SpecialCasing.json",
        ),
        (
            lambda data: (data / "SHA256SUMS").write_text("not a sum  corpus/x.txt\n", encoding="ascii"),
            "check",
            "SHA256SUMS:1: not a line of sha256sum",
        ),
    ],
    ids=["damaged-xz", "missing-file", "wrong-unpacked-sum", "no-unpacked-sum", "bad-line"],
)
def test_data_that_does_not_match_fails_naming_the_file(tmp_path, damage, command, named):
    data = tmp_path / "data"
    shutil.copytree(DATA, data)
    damage(data)
    dest = tmp_path / "unpacked"
    result = run("--data", data, command, *([dest] if command == "unpack" else []))
    assert result.returncode == 1
    assert named in result.stderr, result.stderr
    # Nothing that fails its sum is left where a test would read it.
    for name in UNPACKED:
        path = dest / name
        assert not path.exists() or sha256(path) == test_data.sums()[name], name
    assert not [path for path in dest.rglob(".*") if path.is_file()], "a temporary file was left"
