"""The pages (README.md, CONTRIBUTING.md, docs/*.md) are checked as a user
would meet them: every Python block runs, every link and heading it points
to is there, every table of figures is what its benchmark's JSON gives, and
the package's long description is the README with nothing an index page
cannot resolve."""

import doctest
import importlib
import json
import re
import subprocess
import sys
from pathlib import Path

import pytest
from conftest import REPO, markdown_blocks

PAGES = markdown_blocks.pages(REPO)
PAGE_IDS = [page.relative_to(REPO).as_posix() for page in PAGES]

# Which script saves, and renders the pages' tables from, each JSON of
# figures. A new benchmark's JSON is one line here.
FIGURE_SOURCES = {
    "bench/quality-results.json": "bench/quality.py",
}


def test_the_pages_are_found():
    assert {"README.md", "CONTRIBUTING.md", "docs/usage.md", "docs/recipes.md"} <= set(PAGE_IDS)
    assert markdown_blocks.LONG_DESCRIPTION.as_posix() not in PAGE_IDS


@pytest.mark.parametrize("page", PAGES, ids=PAGE_IDS)
def test_the_doctests_of_a_page_pass_in_order(page):
    # The blocks of a page are one session, as a reader types them in turn.
    globs = {"__name__": "__docs__"}
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    parser = doctest.DocTestParser()
    for block in markdown_blocks.blocks(page, "python"):
        if block.text.startswith(">>>"):
            test = parser.get_doctest(block.text, globs, f"{page.name}:{block.line}", str(page), block.line - 1)
            runner.run(test, clear_globs=False)
            globs = test.globs
    assert runner.summarize(verbose=False).failed == 0


def recipe_name(block):
    match = re.match(r"# (\w+)\.py\b", block.text)
    return match and match.group(1)


TESTS = [path for path in (REPO / "tests" / "python").glob("test_*.py") if path.name != Path(__file__).name]
TEST_SOURCES = "\n".join(path.read_text(encoding="utf-8") for path in TESTS)


@pytest.mark.parametrize(
    "block", markdown_blocks.python_blocks(REPO), ids=lambda b: f"{b.page.relative_to(REPO).as_posix()}:{b.line}"
)
def test_every_python_block_is_run_by_a_test(block):
    if block.text.startswith(">>>"):
        return  # run above, as a doctest
    name = recipe_name(block)
    assert name, "a python block is a doctest (>>>) or a recipe that starts with its file name (# name.py)"
    compile(block.text, f"{name}.py", "exec")
    # The tests load a recipe by its first line or by its module name.
    assert f'"# {name}.py"' in TEST_SOURCES or f'"{name}"' in TEST_SOURCES, f"no test runs {name}.py"


def test_each_recipe_name_is_used_once():
    names = [recipe_name(block) for block in markdown_blocks.python_blocks(REPO)]
    names = [name for name in names if name]
    assert len(names) == len(set(names)), names


def link_targets():
    for page in PAGES:
        for line, _, _, target in markdown_blocks.links(markdown_blocks.read(page)):
            yield pytest.param(page, target, id=f"{page.relative_to(REPO).as_posix()}:{line}:{target}")


@pytest.mark.parametrize("page, target", list(link_targets()))
def test_every_link_between_the_pages_resolves(page, target):
    if markdown_blocks.is_absolute(target):
        assert target.startswith("https://"), target
        return
    path, _, anchor = target.partition("#")
    found = (page.parent / path).resolve() if path else page
    assert found.is_file(), f"{target}: no such file"
    assert REPO in found.parents, f"{target}: outside the repository"
    if anchor:
        assert found.suffix == ".md", f"{target}: an anchor into a file that is not a page"
        assert anchor in markdown_blocks.anchors(markdown_blocks.read(found)), f"{target}: no such heading"


def test_the_readme_links_to_every_page():
    readme = markdown_blocks.read(REPO / "README.md")
    linked = {
        (REPO / target.partition("#")[0]).resolve()
        for _, _, _, target in markdown_blocks.links(readme)
        if not markdown_blocks.is_absolute(target) and not target.startswith("#")
    }
    assert set(PAGES) - {REPO / "README.md"} <= linked


def test_the_readme_is_short():
    assert len(markdown_blocks.read(REPO / "README.md").splitlines()) <= 250


def render(source, function, results):
    """What `function` of the script `source` renders from `results`."""
    folder = str((REPO / source).parent)
    sys.path.insert(0, folder)
    try:
        module = importlib.import_module(Path(source).stem)
    finally:
        sys.path.remove(folder)
    return getattr(module, function)(results)


def figure_regions():
    for page in PAGES:
        for opening, region in markdown_blocks.marked(markdown_blocks.read(page), "figures"):
            yield pytest.param(page, opening, region, id=f"{page.relative_to(REPO).as_posix()}: {opening}")


@pytest.mark.parametrize("page, opening, region", list(figure_regions()))
def test_every_table_of_figures_is_what_its_json_gives(page, opening, region):
    json_file, function = opening.split()
    assert json_file in FIGURE_SOURCES, f"{json_file} is not in FIGURE_SOURCES"
    results = json.loads((REPO / json_file).read_text(encoding="utf-8"))
    source = FIGURE_SOURCES[json_file]
    assert region.strip() == render(source, function, results), f"copy the table {function} from {source}'s output"


def test_every_json_of_figures_is_cited():
    regions = [region for page in PAGES for region in markdown_blocks.marked(markdown_blocks.read(page), "figures")]
    cited = {opening.split()[0] for opening, _ in regions}
    assert cited == set(FIGURE_SOURCES)


def test_the_long_description_is_the_readme_without_relative_links():
    readme = markdown_blocks.read(REPO / "README.md")
    described = markdown_blocks.read(REPO / markdown_blocks.LONG_DESCRIPTION)
    assert described == markdown_blocks.long_description(readme), (
        "run python3 tools/markdown_blocks.py long-description"
    )
    assert all(markdown_blocks.is_absolute(target) for *_, target in markdown_blocks.links(described))
    # Nothing but the links changed: the same blocks, the same headings.
    assert [b.text for b in markdown_blocks.blocks(REPO, text=described)] == [
        b.text for b in markdown_blocks.blocks(REPO, text=readme)
    ]
    assert markdown_blocks.headings(described) == markdown_blocks.headings(readme)
    import tomllib

    project = tomllib.loads((REPO / "pyproject.toml").read_text(encoding="utf-8"))["project"]
    assert project["readme"] == markdown_blocks.LONG_DESCRIPTION.as_posix()


def test_a_relative_link_becomes_text_that_names_its_file():
    text = (
        "See [Usage](docs/usage.md#errors), [above](#set-up), ![speed](docs/speed.svg)"
        " and [PEP 8](https://peps.python.org/pep-0008/)."
    )
    assert markdown_blocks.long_description(text).split("\n\n")[0] == (
        "See Usage (`docs/usage.md`, in the source), above, (speed: `docs/speed.svg`, in the source)"
        " and [PEP 8](https://peps.python.org/pep-0008/)."
    )


def test_links_and_headings_in_code_are_not_read():
    text = "# Title\n\n`[not](a.md)`\n\n```python\n# not a heading\nx = [a](b)\n```\n\n## Two `words`, here\n"
    assert markdown_blocks.links(text) == []
    assert markdown_blocks.anchors(text) == {"title", "two-words-here"}


@pytest.mark.parametrize("which", ["install", "test"])
def test_the_cli_prints_the_setup_commands(which):
    printed = subprocess.run(
        [sys.executable, str(REPO / "tools" / "markdown_blocks.py"), "setup-command", which],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    readme = markdown_blocks.read(REPO / "README.md")
    setup = markdown_blocks.section(readme, "Set-up")
    assert printed.endswith("\n") and printed.count("\n") == 1
    assert f"```sh\n{printed}```" in setup
    assert printed.startswith({"install": "python3 -m venv ", "test": "bash tests/run_all.sh"}[which])


@pytest.mark.parametrize("second", ["print(1)\n", "print(2)\n"], ids=["the same", "a different one"])
def test_a_recipe_printed_on_two_pages_is_refused(tmp_path, second):
    # The tests and the bench scripts load a recipe by its first line: were
    # it printed twice, the pages could drift apart and each reader time or
    # test a different one.
    (tmp_path / "docs").mkdir()
    (tmp_path / "README.md").write_text("```python\n# twice.py\nprint(1)\n```\n", encoding="utf-8")
    (tmp_path / "docs" / "recipes.md").write_text(f"```python\n# twice.py\n{second}```\n", encoding="utf-8")
    with pytest.raises(LookupError, match=r"2 python blocks .*README\.md:2, recipes\.md:2"):
        markdown_blocks.python_block("# twice.py", tmp_path)
    (tmp_path / "docs" / "recipes.md").write_text("no recipe here\n", encoding="utf-8")
    assert markdown_blocks.python_block("# twice.py", tmp_path) == "# twice.py\nprint(1)\n"


def test_the_cli_fails_on_an_unknown_block():
    done = subprocess.run(
        [sys.executable, str(REPO / "tools" / "markdown_blocks.py"), "python-block", "# no_such_recipe.py"],
        capture_output=True,
        text=True,
    )
    assert done.returncode == 1 and "0 python blocks" in done.stderr
