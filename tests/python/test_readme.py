"""The README's examples are run, so that they cannot go stale."""

import json
import subprocess
import sys

import pytest
from conftest import REPO, SANITIZED, SHARED, readme_python_block

import korvel

README = (REPO / "README.md").read_text(encoding="utf-8")


def example_rows():
    block = README.split("<!-- examples: checked by tests/python/test_readme.py -->")[1]
    block = block.split("<!-- end of examples -->")[0]
    rows = [line.strip("|").split("|") for line in block.strip().splitlines()[2:]]
    return [tuple(cell.strip() for cell in row) for row in rows]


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
    (tmp_path / "stem_file.py").write_text(readme_python_block("# stem_file.py"), encoding="utf-8")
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


@pytest.mark.skipif(SANITIZED, reason="a sanitizer's quarantine makes resident memory grow by design")
def test_process_pool_recipe_memory_stays_bounded(recipe_folder):
    corpus = SHARED / "corpus" / "hr-text-tokens.txt"
    words = corpus.read_text(encoding="utf-8").split() if corpus.is_file() else ["kuca", "Gradovi,", "ljudi"]
    line = " ".join(words[:1000])
    small, large = recipe_folder / "small.txt", recipe_folder / "large.txt"
    small.write_text((line + "\n") * 10, encoding="utf-8")
    large.write_text((line + "\n") * (64 * 2**20 // len(line.encode())), encoding="utf-8")
    _, baseline = run_recipe(recipe_folder, small)
    stems, peak = run_recipe(recipe_folder, large)
    assert stems.count("\n") == large.read_bytes().count(b"\n")
    # Four blocks of about a megabyte in flight for two processes: the
    # reading process grows by a few megabytes, not by the file's 64.
    assert peak - baseline < 12 * 2**20, (peak, baseline)


def test_interactive_examples():
    assert korvel.stem("Najljepsih,") == "ljepš"
    assert korvel.stem("ljudi", mode="conservative") == "čovjek"


def test_the_quality_headline_table_is_the_tools():
    # bench/quality-results.json is what `bash bench/quality.sh --results
    # bench/quality-results.json` saves; the table is rendered from it as the
    # tool prints it.
    sys.path.insert(0, str(REPO / "bench"))
    try:
        import quality
    finally:
        sys.path.remove(str(REPO / "bench"))
    results = json.loads((REPO / "bench" / "quality-results.json").read_text(encoding="utf-8"))
    block = README.split("<!-- headline: checked by tests/python/test_readme.py -->")[1]
    block = block.split("<!-- end of headline -->")[0]
    assert block.strip() == quality.headline_table(results), "copy the headline table from bench/quality.sh's output"
