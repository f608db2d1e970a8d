#!/usr/bin/env python3
"""Generate korvel's Unicode case tables from the Unicode Character Database.

Usage:
    python3 tools/generate_unicode_case.py UCD_DIR [--output FILE]

UCD_DIR holds the database as JSON (UnicodeData.json, SpecialCasing.json,
DerivedCoreProperties.json) with a SHA256SUMS file; the checksums are
verified before anything is read. The repository carries the data
compressed in tests/data: `python3 tools/test_data.py unpack build/test-data`
lays it out in build/test-data/unicode/16.0.0. The output (by default
src/data/unicode_case_data.hpp) holds, for every code point, the derived
properties Lowercase, Cased and Case_Ignorable and the full default
lower-case mapping: the simple mapping of UnicodeData, overridden by the
unconditional rows of SpecialCasing. Conditional and language-specific
rows are left out; Final_Sigma is applied by the case-folding code.

The tables are a two-stage lookup: the high bits of a code point pick a
block, the low bits a record within it, and identical blocks are stored
once. A record is a lower-case delta and the property bits. A lower-case
mapping of more than one character lives in a short side table.

Standard library only, so that it runs wherever Python does.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import sys
from pathlib import Path

UNICODE_VERSION = "16.0.0"
INPUTS = ("UnicodeData.json", "SpecialCasing.json", "DerivedCoreProperties.json")
MAX_CODE_POINT = 0x10FFFF

LOWERCASE = 1
CASED = 2
CASE_IGNORABLE = 4
EXPANDS = 8  # the lower-case mapping is in the side table
PROPERTY_BITS = {"Lowercase": LOWERCASE, "Cased": CASED, "Case_Ignorable": CASE_IGNORABLE}

REPO = Path(__file__).resolve().parents[1]
DEFAULT_OUTPUT = REPO / "src" / "data" / "unicode_case_data.hpp"


class GenerationError(Exception):
    pass


def verify_checksums(folder: Path) -> None:
    sums_file = folder / "SHA256SUMS"
    if not sums_file.is_file():
        raise GenerationError(f"{sums_file} is missing: the inputs cannot be verified")
    expected = {}
    for line in sums_file.read_text(encoding="ascii").splitlines():
        if line.strip():
            digest, name = line.split(maxsplit=1)
            expected[name.lstrip("*")] = digest.lower()
    for name in INPUTS:
        if name not in expected:
            raise GenerationError(f"SHA256SUMS has no checksum for {name}")
        actual = hashlib.sha256((folder / name).read_bytes()).hexdigest()
        if actual != expected[name]:
            raise GenerationError(f"{name}: checksum {actual} does not match SHA256SUMS ({expected[name]})")


def load(folder: Path, name: str) -> list:
    with open(folder / name, encoding="utf-8") as handle:
        document = json.load(handle)
    return document[name.removesuffix(".json")]


def read_database(folder: Path) -> tuple[list[int], list[int], dict[int, list[int]]]:
    """Per code point: property bits and lower-case mapping; and the
    mappings longer than one character."""
    lower = list(range(MAX_CODE_POINT + 1))
    for row in load(folder, "UnicodeData.json"):
        if "lower" in row:
            lower[int(row["codepoint"], 16)] = int(row["lower"], 16)

    expanded: dict[int, list[int]] = {}
    for row in load(folder, "SpecialCasing.json"):
        if row.get("conditions"):
            continue  # context- or language-dependent
        code_point = int(row["codepoint"], 16)
        sequence = [int(value, 16) for value in row["lowerSequence"]]
        if len(sequence) == 1:
            lower[code_point] = sequence[0]
        else:
            expanded[code_point] = sequence

    flags = [0] * (MAX_CODE_POINT + 1)
    for row in load(folder, "DerivedCoreProperties.json"):
        bit = PROPERTY_BITS.get(row["property"])
        if bit is None:
            continue
        first = int(row["range"][0], 16)
        last = int(row["range"][-1], 16)
        for code_point in range(first, last + 1):
            flags[code_point] |= bit
    for code_point in expanded:
        flags[code_point] |= EXPANDS
    return flags, lower, expanded


def records_of(flags: list[int], lower: list[int]) -> tuple[list[tuple[int, int]], list[int]]:
    """The distinct (delta, flags) records and each code point's record number."""
    numbers: dict[tuple[int, int], int] = {(0, 0): 0}
    per_code_point = []
    for code_point in range(MAX_CODE_POINT + 1):
        delta = 0 if flags[code_point] & EXPANDS else lower[code_point] - code_point
        record = (delta, flags[code_point])
        per_code_point.append(numbers.setdefault(record, len(numbers)))
    return list(numbers), per_code_point


def split_blocks(per_code_point: list[int], shift: int) -> tuple[list[int], list[int]]:
    size = 1 << shift
    blocks: dict[tuple[int, ...], int] = {}
    block_index = []
    for start in range(0, MAX_CODE_POINT + 1, size):
        block = tuple(per_code_point[start : start + size])
        block_index.append(blocks.setdefault(block, len(blocks)))
    record_index = [value for block in blocks for value in block]
    return block_index, record_index


def element_type(values: list[int]) -> tuple[str, int]:
    top = max(values)
    if top < 1 << 8:
        return "std::uint8_t", 1
    if top < 1 << 16:
        return "std::uint16_t", 2
    raise GenerationError("an index does not fit 16 bits")


def table_bytes(block_index: list[int], record_index: list[int]) -> int:
    return len(block_index) * element_type(block_index)[1] + len(record_index) * element_type(record_index)[1]


def check(flags, lower, expanded, records, shift, block_index, record_index) -> None:
    """Reads every code point back through the tables, as the C++ does."""
    mask = (1 << shift) - 1
    for code_point in range(MAX_CODE_POINT + 1):
        block = block_index[code_point >> shift]
        delta, bits = records[record_index[(block << shift) | (code_point & mask)]]
        if bits != flags[code_point]:
            raise GenerationError(f"U+{code_point:04X}: properties read back wrong")
        mapped = expanded[code_point] if bits & EXPANDS else [code_point + delta]
        wanted = expanded.get(code_point, [lower[code_point]])
        if mapped != wanted:
            raise GenerationError(f"U+{code_point:04X}: lower-case mapping read back wrong")


def format_array(values, per_line: int = 24) -> str:
    items = [str(value) for value in values]
    lines = [", ".join(items[i : i + per_line]) for i in range(0, len(items), per_line)]
    return "\n".join("    " + line + "," for line in lines)


def render(records, shift, block_index, record_index, expanded) -> str:
    block_type, block_bytes = element_type(block_index)
    record_index_type, record_index_bytes = element_type(record_index)
    if any(len(sequence) != 2 for sequence in expanded.values()):
        raise GenerationError("a multi-character lower-case mapping is not two characters long")
    expansions = "\n".join(
        f"    {{0x{code_point:04X}, {{0x{a:04X}, 0x{b:04X}}}}}," for code_point, (a, b) in sorted(expanded.items())
    )
    record_lines = "\n".join(f"    {{{delta}, {bits}}}," for delta, bits in records)
    sizes = (
        f"// Sizes: {len(block_index)} block numbers ({len(block_index) * block_bytes} bytes), "
        f"{len(record_index)} record numbers ({len(record_index) * record_index_bytes} bytes),\n"
        f"// {len(records)} records, {len(expanded)} multi-character mapping(s)."
    )
    return f"""\
// Generated by tools/generate_unicode_case.py from the Unicode Character
// Database {UNICODE_VERSION}; do not edit. Regenerate with:
//     python3 tools/test_data.py unpack build/test-data
//     python3 tools/generate_unicode_case.py build/test-data/unicode/{UNICODE_VERSION}
//
// Derived from Unicode data, copyright (c) Unicode, Inc., under the Unicode
// License v3 (see LICENSE-UNICODE).
//
// For each code point: the properties Lowercase, Cased and Case_Ignorable
// and the full default lower-case mapping (UnicodeData's simple mapping with
// SpecialCasing's unconditional rows), in a two-stage table:
//     record = Records[RecordIndex[(BlockIndex[cp >> BlockShift] << BlockShift) | (cp & BlockMask)]]
// A record's lower-case mapping is cp + delta, unless its Expands bit sends
// the lookup to the Expansions table.
{sizes}
#pragma once

#include <cstdint>

namespace korvel::data::unicode_case {{

inline constexpr char UnicodeVersion[] = "{UNICODE_VERSION}";

inline constexpr std::uint8_t Lowercase = {LOWERCASE};
inline constexpr std::uint8_t Cased = {CASED};
inline constexpr std::uint8_t CaseIgnorable = {CASE_IGNORABLE};
inline constexpr std::uint8_t Expands = {EXPANDS};

struct Record {{
  std::int32_t delta;
  std::uint8_t flags;
}};

struct Expansion {{
  char32_t code_point;
  char32_t lower[2];
}};

inline constexpr unsigned BlockShift = {shift};
inline constexpr char32_t BlockMask = {(1 << shift) - 1};

inline constexpr Record Records[] = {{
{record_lines}
}};

inline constexpr Expansion Expansions[] = {{
{expansions}
}};

inline constexpr {block_type} BlockIndex[] = {{
{format_array(block_index)}
}};

inline constexpr {record_index_type} RecordIndex[] = {{
{format_array(record_index)}
}};

}}  // namespace korvel::data::unicode_case
"""


def generate(folder: Path) -> str:
    verify_checksums(folder)
    flags, lower, expanded = read_database(folder)
    records, per_code_point = records_of(flags, lower)
    candidates = [(shift, *split_blocks(per_code_point, shift)) for shift in range(4, 10)]
    shift, block_index, record_index = min(candidates, key=lambda c: table_bytes(c[1], c[2]))
    check(flags, lower, expanded, records, shift, block_index, record_index)
    return render(records, shift, block_index, record_index, expanded)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("ucd_dir", type=Path, help="folder of the Unicode Character Database as JSON")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT, help="where to write the header")
    arguments = parser.parse_args(argv)
    try:
        text = generate(arguments.ucd_dir)
    except (GenerationError, OSError, KeyError, ValueError) as error:
        print(f"generate_unicode_case: {error}", file=sys.stderr)
        return 1
    arguments.output.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
