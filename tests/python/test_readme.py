"""The README's examples and the recipes for files and threads are run, so
that they cannot go stale; the interpreters the pages name are those the
classifiers claim."""

import importlib
import importlib.util
import os
import re
import subprocess
import sys
import tomllib

import pytest
from conftest import FREE_THREADED, REPO, SANITIZED, corpus_text, markdown_blocks, only_where, python_block

import korvel

README = (REPO / "README.md").read_text(encoding="utf-8")
PLATFORMS = (REPO / "docs" / "platforms.md").read_text(encoding="utf-8")


def example_rows():
    ((_, table),) = markdown_blocks.marked(README, "examples")
    return markdown_blocks.table_rows(table)


def test_the_example_table_is_long_enough_to_show_something():
    assert len(example_rows()) >= 8


@pytest.mark.parametrize("word, aggressive, conservative", example_rows())
def test_example_table(word, aggressive, conservative):
    assert korvel.stem(word) == aggressive
    assert korvel.stem(word, mode="conservative") == conservative


def sequential_stems(path):
    with open(path, encoding="utf-8") as text:
        return [" ".join(map(korvel.stem, line.split())) for line in text]


# Runs the recipe's main() with two processes and reports, on standard
# error, the peak memory of the process that reads the file and writes the
# stems.
# (VmHWM, not ru_maxrss: the latter keeps the peak of the process this one
# was forked from.)
RUN_RECIPE = """
import sys
sys.path.insert(0, sys.argv[1])
import stem_file
stem_file.main(sys.argv[2], 2)
peak = next(line for line in open("/proc/self/status") if line.startswith("VmHWM:"))
print(int(peak.split()[1]) * 1024, file=sys.stderr)
"""


def run_recipe(folder, path):
    result = subprocess.run([sys.executable, "-c", RUN_RECIPE, str(folder), str(path)], capture_output=True, check=True)
    return result.stdout.decode("utf-8"), int(result.stderr.decode().split()[-1])


@pytest.fixture
def recipe_folder(tmp_path):
    (tmp_path / "stem_file.py").write_text(python_block("# stem_file.py"), encoding="utf-8")
    return tmp_path


def test_process_pool_recipe_keeps_every_line_in_order(recipe_folder):
    text = recipe_folder / "text.txt"
    lines = ["Najljepsih, kuca je covek.", "", "Gradovi  i\tljudi", "ΛόγοΣ İstanbul 𝄞"] * 9000
    # Windows line ends, and a last line without one.
    text.write_bytes(("\r\n".join(lines) + "\nkraj").encode("utf-8"))
    stems, _ = run_recipe(recipe_folder, text)
    assert stems.splitlines() == sequential_stems(text)
    # The same as a script, as the README runs it.
    script = subprocess.run(
        [sys.executable, str(recipe_folder / "stem_file.py"), str(text)], capture_output=True, check=True
    )
    assert script.stdout.decode("utf-8") == stems


@pytest.fixture
def stem_file(recipe_folder):
    """The recipe as a module of this process, to cut and stem blocks here."""
    found = importlib.util.spec_from_file_location("stem_file", recipe_folder / "stem_file.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


# Texts whose lines end in every way the recipe names, cut into blocks of
# 1 to 7 bytes read 1, 2, 3 or 64 bytes at a time: every cut falls before,
# inside and after each line end, a \r\n among them, and next to letters of
# two to four bytes.
LINE_ENDS_TEXTS = {
    "lone CRs": "kuca\rljudi\r\rgradovi\r",
    "CRLF": "kuca\r\nljudi\r\n\r\ngradovi\r\n",
    "mixed": "a\r\n\rb\n\r\nc\r\rd\n\ne",
    "letters of several bytes": "kuća\ršđ\r\nĐ ΛόγοΣ\r𝄞\n\r\nİ",
    "no line end": "Najljepsih, kuca je covek",
    "empty": "",
}


@pytest.mark.parametrize("text", LINE_ENDS_TEXTS.values(), ids=LINE_ENDS_TEXTS.keys())
def test_process_pool_recipe_cuts_blocks_only_between_lines(stem_file, tmp_path, text):
    path = tmp_path / "text.txt"
    path.write_bytes(text.encode("utf-8"))
    expected = "".join(stems + "\n" for stems in sequential_stems(path))
    for block_bytes in range(1, 8):
        for scan_bytes in (1, 2, 3, 64):
            stem_file.BLOCK_BYTES, stem_file.SCAN_BYTES = block_bytes, scan_bytes
            cuts = list(stem_file.blocks(str(path)))
            assert [start for start, _ in cuts] == [0, *(end for _, end in cuts)][: len(cuts)], cuts
            assert cuts[-1][1] == len(text.encode()) if text else cuts == []
            stems = b"".join(stem_file.stem_block(str(path), start, end) for start, end in cuts)
            assert stems.decode("utf-8") == expected, (block_bytes, scan_bytes, cuts)


def test_process_pool_recipe_takes_a_file_with_no_line_end_as_one_line(stem_file, tmp_path):
    path = tmp_path / "text.txt"
    path.write_text("kuca ljudi " * 1000, encoding="utf-8")
    stem_file.BLOCK_BYTES, stem_file.SCAN_BYTES = 100, 64
    assert list(stem_file.blocks(str(path))) == [(0, path.stat().st_size)]


COUNT_PROCESSES = """
import os, sys
sys.path.insert(0, sys.argv[1])
import stem_file
os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:1])
made = []
class Pool(stem_file.ProcessPoolExecutor):
    def __init__(self, processes):
        made.append(processes)
        super().__init__(processes)
stem_file.ProcessPoolExecutor = Pool
stem_file.main(sys.argv[2])
print(made, file=sys.stderr)
"""


@only_where(hasattr(os, "sched_setaffinity") and os.cpu_count() > 1, "one core: every count agrees")
def test_process_pool_recipe_starts_a_process_for_each_core_it_may_use(recipe_folder):
    # Not os.cpu_count(), which counts the machine's cores, also those
    # that a container or taskset keeps from this process.
    text = recipe_folder / "text.txt"
    text.write_text("kuca ljudi\n", encoding="utf-8")
    result = subprocess.run(
        [sys.executable, "-c", COUNT_PROCESSES, str(recipe_folder), str(text)], capture_output=True, text=True
    )
    assert result.returncode == 0, result.stderr
    assert result.stderr.split("\n")[-2] == "[1]", result.stderr


# The file for the memory test, and how far the reading process may grow on
# it. On a free-threaded build, on 2 cores, the reader keeps about 25 MB
# more, the same for files of 16, 64 and 192 MB: its allocator frees the
# blocks that the pool's threads hand over to each other only in batches,
# later, and with another run's tests on the same 2 cores it kept 35 MB.
# There the file is larger and the bound a third of it, which still shows
# that the file is not held.
FILE_MB, GROWTH_MB = (192, 64) if FREE_THREADED else (64, 12)


# Lines that end in a lone \r hold no \n at all, which a reader that looks
# for \n alone would take as one line the size of the file.
@only_where(not SANITIZED, "a sanitizer's quarantine makes resident memory grow by design")
@pytest.mark.parametrize("line_end", ["\n", "\r"], ids=["LF", "lone CR"])
def test_process_pool_recipe_memory_stays_bounded(recipe_folder, line_end):
    words = corpus_text("hr-text-tokens.txt").split()
    line = " ".join(words[:1000])
    small, large = recipe_folder / "small.txt", recipe_folder / "large.txt"
    small.write_bytes(((line + line_end) * 10).encode("utf-8"))
    large.write_bytes(((line + line_end) * (FILE_MB * 2**20 // len(line.encode()))).encode("utf-8"))
    _, baseline = run_recipe(recipe_folder, small)
    stems, peak = run_recipe(recipe_folder, large)
    assert stems.count("\n") == large.read_bytes().count(line_end.encode())
    # Four blocks of about a megabyte in flight for two processes: the
    # reading process grows by a few megabytes, not by the file's size.
    assert peak - baseline < GROWTH_MB * 2**20, (peak, baseline)


def test_interactive_examples():
    assert korvel.stem("Najljepsih,") == "ljepš"
    assert korvel.stem("ljudi", mode="conservative") == "čovjek"


def test_thread_recipe_stems_every_word_in_order(tmp_path):
    # In a fresh interpreter, so that on a free-threaded build it can also
    # show that the GIL stayed off while the threads ran.
    (tmp_path / "stem_threads.py").write_text(python_block("# stem_threads.py"), encoding="utf-8")
    code = """
import sys
sys.path.insert(0, sys.argv[1])
import korvel, stem_threads
words = ["Najljepsih,", "kuca", "ljudi", "", "ΛόγοΣ", "𝄞"] * 5000 + ["kraj"]
for threads in (None, 1, 7):
    assert stem_threads.stem_all(words, threads) == [korvel.stem(word) for word in words], threads
# More threads than words: one thread a word. A thousand words show it as
# well as thirty thousand, without starting a thread for each of those.
few = words[:1000] + ["kraj"]
assert stem_threads.stem_all(few, 40000) == [korvel.stem(word) for word in few]
assert stem_threads.stem_all([]) == []
print(getattr(sys, "_is_gil_enabled", lambda: True)())
"""
    result = subprocess.run([sys.executable, "-c", code, str(tmp_path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == str(not FREE_THREADED)


@pytest.fixture(scope="module")
def stem_threads(tmp_path_factory):
    folder = tmp_path_factory.mktemp("recipe")
    (folder / "stem_threads.py").write_text(python_block("# stem_threads.py"), encoding="utf-8")
    sys.path.insert(0, str(folder))
    try:
        yield importlib.import_module("stem_threads")
    finally:
        sys.path.remove(str(folder))
        sys.modules.pop("stem_threads", None)


GOOD = ["Najljepsih,", "kuca", "ljudi", "", "ΛόγοΣ"] * 20


# The words, with bad ones put in at these places. With two, the first in
# the words' order is the one raised, whichever thread meets its own first.
@pytest.mark.parametrize(
    "bad",
    [
        {0: 5},
        {len(GOOD) - 1: None},
        {37: b"kuca"},
        {51: "\ud800"},
        # In different slices: the later one's thread meets its own at once.
        {33: None, 34: 5},  # on 3 threads
        {14: None, 15: 5.0},  # on 7 threads
        {3: "\ud800", 90: b""},
    ],
    ids=repr,
)
@pytest.mark.parametrize("threads", [1, 3, 7])
def test_thread_recipe_raises_what_map_raises(stem_threads, bad, threads):
    words = list(GOOD)
    for where, word in bad.items():
        words[where] = word
    with pytest.raises(BaseException) as expected:
        list(map(korvel.stem, words))
    with pytest.raises(type(expected.value)) as raised:
        stem_threads.stem_all(words, threads)
    assert type(raised.value) is type(expected.value)
    assert str(raised.value) == str(expected.value)


@pytest.mark.parametrize("threads", [1, 2, 3])
def test_thread_recipe_raises_from_a_later_chunk_of_a_slice(stem_threads, threads):
    # Each thread stems its slice a chunk at a time: an error past the first
    # chunk, before one in a later slice, is the one raised.
    words = GOOD * (3 * stem_threads.CHUNK // len(GOOD))
    words[stem_threads.CHUNK * 2 + 5] = None
    words[-1] = 5
    with pytest.raises(TypeError) as expected:
        list(map(korvel.stem, words))
    with pytest.raises(TypeError) as raised:
        stem_threads.stem_all(words, threads)
    assert str(raised.value) == str(expected.value)
    words[stem_threads.CHUNK * 2 + 5] = "kuca"
    with pytest.raises(TypeError, match="int"):
        stem_threads.stem_all(words, threads)


def test_thread_recipe_gives_one_stem_a_word_in_order(stem_threads):
    # More threads than words, one word, and word counts that do not divide
    # evenly among the threads.
    for words in (["kuca"], GOOD[:7], GOOD[:23]):
        for threads in (1, 2, 5, 8, 100):
            assert stem_threads.stem_all(words, threads) == list(map(korvel.stem, words)), (len(words), threads)


def interpreter_rows():
    ((_, table),) = markdown_blocks.marked(PLATFORMS, "interpreters")
    return markdown_blocks.table_rows(table)


def test_the_interpreters_table_and_the_classifiers_name_the_same_versions():
    classifiers = tomllib.loads((REPO / "pyproject.toml").read_text(encoding="utf-8"))["project"]["classifiers"]
    versions = {
        c.rsplit(" :: ", 1)[1] for c in classifiers if re.fullmatch(r"Programming Language :: Python :: 3\.\d+", c)
    }
    rows = interpreter_rows()
    assert {version.removesuffix("t") for version, *_ in rows} == versions
    free_threaded = [row for row in rows if row[1] == "free-threaded"]
    assert free_threaded and all(row[0].endswith("t") and row[3].endswith("t`") for row in free_threaded)
    assert any(c.startswith("Programming Language :: Python :: Free Threading :: ") for c in classifiers)
    # The oldest version named is the one the package requires.
    requires = tomllib.loads((REPO / "pyproject.toml").read_text(encoding="utf-8"))["project"]["requires-python"]
    assert requires == ">=" + min(versions, key=lambda v: tuple(map(int, v.split("."))))


def test_the_interpreters_table_names_what_the_test_scripts_make():
    # The rows the host does not provide are made by the test command
    # itself: its chroot's versions and its free-threaded build's.
    steps = (REPO / "tests" / "steps.py").read_text(encoding="utf-8")
    (chroot_versions,) = re.findall(r"for minor in \(([^)]*)\):", steps)
    chroot_versions = chroot_versions.replace('"', "").replace(",", " ")
    free_threaded = (REPO / "tools" / "build_free_threaded_python.sh").read_text(encoding="utf-8")
    (default_version,) = re.findall(r"KORVEL_FREE_THREADED_VERSION:-([\d.]+)\}", free_threaded)
    rows = interpreter_rows()
    assert {version for version, _, where, _ in rows if "chroot" in where} == set(chroot_versions.split())
    assert [where.split(",")[0] for _, build, where, _ in rows if build == "free-threaded"] == [default_version + "t"]


def test_the_set_up_names_the_debian_packages_the_host_tier_needs():
    # Root installs the line the README gives; the test command then runs
    # as an ordinary user, so the line must hold all that the host tier
    # needs: what tests/steps.py installs, and the headers and venv module
    # of Debian's own python3.
    ((_, region),) = markdown_blocks.marked(README, "host-tier packages")
    (line,) = re.findall(r"`apt-get install ([^`]+)`", region)
    found = importlib.util.spec_from_file_location("steps", REPO / "tests" / "steps.py")
    steps = importlib.util.module_from_spec(found)
    sys.modules.setdefault("steps", steps)  # dataclasses look their module up there
    found.loader.exec_module(steps)
    needed = {*steps.BUILD_PACKAGES, *steps.RECIPE_PACKAGES, "python3-dev", "python3-venv"}
    assert sorted(line.split()) == sorted(needed)
