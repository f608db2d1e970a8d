"""The committed Unicode tables are exactly what the generator makes of the
Unicode 16.0.0 data, and the generator refuses data it cannot verify."""

import subprocess
import sys

import pytest
from conftest import REPO, test_data

GENERATOR = REPO / "tools" / "generate_unicode_case.py"
COMMITTED = REPO / "src" / "data" / "unicode_case_data.hpp"
INPUTS = ("UnicodeData.json", "SpecialCasing.json", "DerivedCoreProperties.json")


@pytest.fixture(scope="module")
def ucd():
    """The Unicode 16.0.0 data, unpacked from tests/data with its SHA256SUMS."""
    return test_data.path("unicode/16.0.0")


def generate(source, output):
    return subprocess.run(
        [sys.executable, str(GENERATOR), str(source), "--output", str(output)], capture_output=True, text=True
    )


def test_generator_reproduces_the_committed_tables(ucd, tmp_path):
    output = tmp_path / "unicode_case_data.hpp"
    result = generate(ucd, output)
    assert result.returncode == 0, result.stderr
    assert output.read_bytes() == COMMITTED.read_bytes(), "regenerate the Unicode tables and commit them"


def test_generator_refuses_data_that_fails_its_checksum(ucd, tmp_path):
    for name in INPUTS:
        (tmp_path / name).symlink_to(ucd / name)
    sums = (ucd / "SHA256SUMS").read_text().splitlines()
    digest, name = sums[0].split(maxsplit=1)
    sums[0] = ("0" if digest[0] != "0" else "1") + digest[1:] + "  " + name
    (tmp_path / "SHA256SUMS").write_text("\n".join(sums) + "\n")
    output = tmp_path / "out.hpp"
    result = generate(tmp_path, output)
    assert result.returncode == 1
    assert "does not match SHA256SUMS" in result.stderr
    assert not output.exists()
