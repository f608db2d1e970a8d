"""The installed extension is built hardened: bound at load time with a
read-only relocation table, a stack that cannot run code, stack protection,
control-flow landing pads, and only its initialiser exported; and its
control-flow property note is what the pages say it is. On aarch64
(tests/run_python_suite.sh --on qemu) the same checks run on the cross-built wheel, and
its landing pads and branch-protection note are checked against the
pages."""

import platform
import re
import shutil
import subprocess
from pathlib import Path

import pytest
from conftest import REPO, markdown_blocks, only_where, unavailable

import korvel

# The sanitizer runs load an unhardened build of their own.
pytestmark = pytest.mark.packaging

LIBRARY = Path(korvel.__file__)
ENDBR64 = bytes.fromhex("f30f1efa")


@pytest.fixture(autouse=True)
def binutils():
    for tool in ("readelf", "nm"):
        if shutil.which(tool) is None:
            unavailable(f"{tool} is not installed: apt-get install binutils")


def run(*command):
    return subprocess.run([*command, str(LIBRARY)], capture_output=True, text=True, check=True).stdout


def test_relocations_are_bound_at_load_and_then_read_only():
    dynamic = run("readelf", "-dW")
    assert re.search(r"\(FLAGS\)\s+.*BIND_NOW", dynamic) or re.search(r"\(FLAGS_1\)\s+Flags:.*\bNOW\b", dynamic)
    segments = run("readelf", "-lW")
    assert re.search(r"^\s*GNU_RELRO\s", segments, re.MULTILINE)


def test_the_stack_is_not_executable():
    stack = re.search(r"^\s*GNU_STACK\s.*$", run("readelf", "-lW"), re.MULTILINE)
    assert stack is not None
    flags = stack.group(0).split()[-2]
    assert "E" not in flags


def test_only_the_initialiser_is_exported_and_the_stack_is_protected():
    assert run("nm", "-D", "--defined-only").split()[-1:] == ["PyInit_korvel"]
    imports = run("nm", "-D", "--undefined-only")
    assert re.search(r"\b__stack_chk_fail\b", imports)


def section(name):
    """(address, file offset, size) of a section."""
    for line in run("readelf", "-SW").splitlines():
        match = re.search(rf"\s{re.escape(name)}\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if match:
            return tuple(int(field, 16) for field in match.groups())
    raise AssertionError(f"no {name} section")


@only_where(platform.machine() == "x86_64", "endbr64 is x86-64's landing pad")
def test_every_function_that_can_be_entered_indirectly_starts_with_endbr64():
    address, offset, size = section(".text")
    code = LIBRARY.read_bytes()
    # The installed library is stripped, so the functions objdump -d shows
    # are its exports. The compiler leaves out the landing pad only where a
    # function is never called through a pointer.
    entries = {}
    for line in run("nm", "-D", "--defined-only").splitlines():
        where, kind, name = line.split()
        if kind in "Tt":
            entries[int(where, 16)] = name
    # Every address of code that the library stores as a pointer: the stem
    # entry in its method record, the start-up and shut-down hooks.
    for line in run("readelf", "-rW").splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2] == "R_X86_64_RELATIVE":
            target = int(fields[3], 16)
            if address <= target < address + size:
                entries.setdefault(target, "stored pointer")
    assert "PyInit_korvel" in entries.values()
    assert "stored pointer" in entries.values()
    no_landing_pad = {
        hex(where): name for where, name in entries.items() if code[where - address + offset :][:4] != ENDBR64
    }
    assert no_landing_pad == {}


# Every page, as one text with its lines joined: what it says of the notes.
PAGES_TEXT = " ".join(" ".join(markdown_blocks.read(page).split()) for page in markdown_blocks.pages(REPO))

# What the pages say of the IBT/SHSTK note, as `readelf -n` shows it, of a
# library built with g++ (which needs the system's libstdc++) and of one
# built with zig's C++ (its own libc++ linked in): the note is there only
# when every object linked in is marked, and the start files differ.
CET_CLAIMS = {"carries no IBT or SHSTK property note": False, "carries the IBT and SHSTK property note": True}


def builder():
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", run("readelf", "-dW"))
    return "built with g++" if "libstdc++.so.6" in needed else "built with zig's C++"


def claimed(library, claims):
    """Whether the pages say that the library, as this one was built, has its note."""
    sentences = {f"{builder()}, {library} {claim}": present for claim, present in claims.items()}
    said = [present for sentence, present in sentences.items() if sentence.lower() in PAGES_TEXT.lower()]
    assert len(said) == 1, f"the pages must say exactly one of {list(sentences)}"
    return said[0]


@only_where(platform.machine() == "x86_64", "IBT and SHSTK are x86-64's")
def test_the_control_flow_note_is_as_the_pages_say():
    present = claimed("the library", CET_CLAIMS)
    properties = re.findall(r"x86 feature: (.*)", run("readelf", "-nW"))
    features = {feature.strip() for line in properties for feature in line.split(",")}
    assert ({"IBT", "SHSTK"} <= features) == present, properties


# aarch64's landing pads: PACIASP and PACIBSP (which sign the return
# address) and BTI C and BTI JC, as little-endian instruction words.
AARCH64_LANDING_PADS = {bytes.fromhex(word)[::-1] for word in ("d503233f", "d503237f", "d503245f", "d50324df")}
AARCH64_NOTE_CLAIMS = {"carries no AArch64 feature note": False, "carries the AArch64 feature note": True}


def code_pointers_in_data():
    """The code addresses that the library stores, and the sections holding them."""
    sections = []
    for line in run("readelf", "-SW").splitlines():
        match = re.search(r"\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if match:
            sections.append((match.group(1), int(match.group(2), 16), int(match.group(3), 16)))
    text_address, _, text_size = section(".text")
    found = []
    for line in run("readelf", "-rW").splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2] == "R_AARCH64_RELATIVE":
            where, target = int(fields[0], 16), int(fields[3], 16)
            if text_address <= target < text_address + text_size:
                holder = next(name for name, start, size in sections if start <= where < start + size)
                found.append((holder, target))
    return found


@only_where(platform.machine() == "aarch64", "checks aarch64 code")
def test_every_function_that_korvel_enters_indirectly_starts_with_a_landing_pad():
    # Built with -mbranch-protection=standard, korvel's own functions that
    # are called through a pointer (the initialiser, the stem entry in its
    # method record) begin by signing their return address or with a BTI
    # landing pad. The start-up and shut-down hooks in .init_array and
    # .fini_array come from the system's start files and libgcc, built
    # without, which is why the library carries no feature note.
    address, offset, _ = section(".text")
    code = LIBRARY.read_bytes()
    (initialiser,) = [
        line.split()[0] for line in run("nm", "-D", "--defined-only").splitlines() if "PyInit_korvel" in line
    ]
    own = {"PyInit_korvel": int(initialiser, 16)}
    for holder, target in code_pointers_in_data():
        if not holder.endswith("_array"):
            own[f"pointer in {holder} to {hex(target)}"] = target
    assert len(own) >= 2, own
    no_landing_pad = [
        name for name, where in own.items() if code[where - address + offset :][:4] not in AARCH64_LANDING_PADS
    ]
    assert no_landing_pad == []


@only_where(platform.machine() == "aarch64", "checks aarch64's feature note")
def test_the_branch_protection_note_is_as_the_pages_say():
    # The loader turns BTI on only for a library whose note says so; the
    # pages claim branch protection only if readelf shows the note.
    noted = "AArch64 feature:" in run("readelf", "-nW")
    assert claimed("the aarch64 library", AARCH64_NOTE_CLAIMS) == noted


@only_where(platform.machine() == "aarch64", "64 KiB pages are an aarch64 kernel option")
def test_the_segments_are_aligned_for_64_kib_pages():
    # Emulation runs on the host's 4 KiB pages; some aarch64 kernels use
    # 64 KiB, and a library aligned to less does not load there.
    alignments = [
        int(line.split()[-1], 16) for line in run("readelf", "-lW").splitlines() if line.split()[:1] == ["LOAD"]
    ]
    assert alignments and min(alignments) >= 64 * 1024, alignments
