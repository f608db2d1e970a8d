"""The README's examples are run, so that they cannot go stale."""

import re
import subprocess
import sys

import pytest
from conftest import REPO

import korvel

README = (REPO / "README.md").read_text(encoding="utf-8")


def example_rows():
    block = README.split("<!-- examples: checked by tests/python/test_readme.py -->")[1]
    block = block.split("<!-- end of examples -->")[0]
    rows = [line.strip("|").split("|") for line in block.strip().splitlines()[2:]]
    return [tuple(cell.strip() for cell in row) for row in rows]


def python_block(first_line):
    for block in re.findall(r"```python\n(.*?)```", README, re.S):
        if block.startswith(first_line):
            return block
    raise AssertionError(f"no python block in the README starts with {first_line!r}")


def test_the_example_table_is_long_enough_to_show_something():
    assert len(example_rows()) >= 8


@pytest.mark.parametrize("word, aggressive, conservative", example_rows())
def test_example_table(word, aggressive, conservative):
    assert korvel.stem(word) == aggressive
    assert korvel.stem(word, mode="conservative") == conservative


def test_process_pool_example_stems_a_file(tmp_path):
    script = tmp_path / "stem_file.py"
    script.write_text(python_block("# stem_file.py"), encoding="utf-8")
    lines = ["Najljepsih, kuca je covek.", "", "Gradovi i ljudi"] * 700
    text = tmp_path / "text.txt"
    text.write_text("\n".join(lines) + "\n", encoding="utf-8")
    result = subprocess.run(
        [sys.executable, str(script), str(text)], capture_output=True, text=True, encoding="utf-8", check=True
    )
    expected = [" ".join(map(korvel.stem, line.split())) for line in lines]
    assert result.stdout.splitlines() == expected


def test_interactive_examples():
    assert korvel.stem("Najljepsih,") == "ljepš"
    assert korvel.stem("ljudi", mode="conservative") == "čovjek"
