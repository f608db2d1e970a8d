"""The pages (README.md, CONTRIBUTING.md, docs/*.md) are checked as a user
would meet them: every Python block runs, every link and heading it points
to is there, every table of figures is what its benchmark's JSON gives,
every figure of the prose is tied to the JSON it comes from and says what
that JSON says, and the package's long description is the README with
nothing an index page cannot resolve."""

import ast
import doctest
import importlib
import json
import os
import re
import shutil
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
    "docs/figures/ns-per-token.json": "bench/run.py",
    "docs/figures/thread-scaling.json": "bench/threads.py",
    "bench/results/recipes.json": "bench/recipes.py",
    "bench/results/profile.json": "bench/profile_report.py",
    "bench/results/compare-cpp.json": "bench/compare_cpp.py",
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


def test_every_table_of_figures_is_rendered_from_its_json():
    # A table with a right-aligned column is a table of figures: it is
    # rendered from a benchmark's JSON, between the markers that the test
    # above checks (or, on the quality page, test_quality_scoring.py's).
    for page in PAGES:
        text = markdown_blocks.read(page)
        regions = [match.span() for name in ("figures", "table") for match in marked_spans(text, name)]
        for line in markdown_blocks.figure_tables(text):
            at = sum(len(row) + 1 for row in text.splitlines()[: line - 1])
            assert any(start <= at < end for start, end in regions), (
                f"{page.relative_to(REPO)}:{line}: a table of figures outside <!-- figures: FILE FUNCTION -->"
            )


def marked_spans(text, name):
    return re.finditer(rf"<!-- {re.escape(name)}.*?-->\n.*?<!-- end of {re.escape(name)} -->", text, re.S)


# A key of a JSON file as the ties write it: names joined by dots, a name
# with anything but letters, digits and _ in double quotes, an index of a
# list as its number: files."hr-text-tokens.txt".ns_per_token."str.lower".median
KEY = re.compile(r'(?:[A-Za-z_]\w*|"[^"]*")(?:\.(?:\w+|"[^"]*"))*')
ARITHMETIC = (ast.Expression, ast.BinOp, ast.UnaryOp, ast.Add, ast.Sub, ast.Mult, ast.Div, ast.USub, ast.UAdd, ast.Load)


def key_value(results, key):
    value = results
    for quoted, name in re.findall(r'"([^"]*)"|([^."]+)', key):
        step = quoted or name
        try:
            value = value[int(step)] if isinstance(value, list) else value[step]
        except (KeyError, IndexError, ValueError, TypeError):
            raise LookupError(f"no {step!r} in {key}") from None
    if not isinstance(value, int | float) or isinstance(value, bool):
        raise LookupError(f"{key} is {value!r}, not a number")
    return value


def evaluate(expression, results):
    """The value of a tie's expression: keys of `results` and numbers,
    with + - * / and brackets."""
    values = {}

    def name(match):
        values[f"_{len(values)}"] = key_value(results, match.group(0))
        return f"_{len(values) - 1}"

    tree = ast.parse(KEY.sub(name, expression), mode="eval")
    for node in ast.walk(tree):
        allowed = isinstance(node, ARITHMETIC) or (isinstance(node, ast.Constant) and type(node.value) in (int, float))
        if not allowed and not (isinstance(node, ast.Name) and node.id in values):
            raise ValueError(f"{expression!r}: only keys, numbers and + - * / ( )")
    return eval(compile(tree, "<tie>", "eval"), {"__builtins__": {}}, values)


def matches(figure, value):
    """Whether `value` rounds to the figure as the page writes it, with as
    many decimals as the page gives."""
    written, decimals = markdown_blocks.number_value(figure)
    return abs(written - value) <= 0.5 * 10**-decimals * (1 + 1e-9)


@pytest.mark.parametrize("page", PAGES, ids=PAGE_IDS)
def test_every_measured_figure_of_the_prose_is_tied(page):
    # Each figure given with a unit of measurement (ns, s, MB, ×, %, points,
    # times, ...) is tied, in a comment under its paragraph, to the JSON it
    # comes from, or said not to be a measurement; and each tie's figure is
    # in its paragraph.
    problems = []
    for paragraph in markdown_blocks.paragraphs(markdown_blocks.read(page)):
        seen: dict[str, int] = {}
        tied = set()
        for tie in paragraph.ties:
            nth = seen.get(tie.figure, 0)
            seen[tie.figure] = nth + 1
            at = markdown_blocks.figure_at(paragraph, tie, nth)
            if at is None:
                problems.append(f"line {tie.line}: {tie.figure!r} is not in the paragraph of line {paragraph.line}")
            tied.add(at)
        for at in set(paragraph.measured) - tied:
            problems.append(f"line {paragraph.line}: {paragraph.text[at : at + 40]!r}... is not tied to its JSON")
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("page", PAGES, ids=PAGE_IDS)
def test_every_tied_figure_is_what_its_json_gives(page):
    problems = []
    for paragraph in markdown_blocks.paragraphs(markdown_blocks.read(page)):
        for tie in paragraph.ties:
            if tie.source is None:
                continue
            path = REPO / tie.source
            if not path.is_file():
                problems.append(f"line {tie.line}: no {tie.source}")
                continue
            results = json.loads(path.read_text(encoding="utf-8"))
            if not {"command", "commit"} <= set(results):
                problems.append(f"line {tie.line}: {tie.source} does not name the command and commit that made it")
                continue
            try:
                value = evaluate(tie.expression, results)
            except (LookupError, ValueError, SyntaxError, ZeroDivisionError) as error:
                problems.append(f"line {tie.line}: {tie.expression}: {error}")
                continue
            if not matches(tie.figure, value):
                problems.append(f"line {tie.line}: the page says {tie.figure}, {tie.source} gives {value:.6g}")
    assert not problems, "\n".join(problems)


CPP_NAMES = [
    "Stemmer::stem/aggressive",
    "Stemmer::stem/conservative",
    "Stemmer::stem_staged/aggressive",
    "Stemmer::stem_staged/conservative",
    "snowball/serbian (C)",
]


@pytest.mark.parametrize("repetitions", [7, 1], ids=["medians", "one run"])
def test_the_cpp_table_is_rendered_from_google_benchmarks_json(tmp_path, repetitions):
    # As bench/run.sh saves it for bench/run.py: aggregates after several
    # repetitions, the bare runs after one (KORVEL_BENCH_QUICK).
    runs = []
    for number, name in enumerate(CPP_NAMES, 1):
        per_word = number * 100e-9
        if repetitions == 1:
            runs.append({"run_name": name, "run_type": "iteration", "per_word": per_word})
        else:
            runs.append({"run_name": name, "run_type": "aggregate", "aggregate_name": "mean", "per_word": 1.0})
            runs.append({"run_name": name, "run_type": "aggregate", "aggregate_name": "median", "per_word": per_word})
            runs.append({"run_name": name, "run_type": "aggregate", "aggregate_name": "cv", "per_word": 0.05})
    (tmp_path / "hr-text-tokens.txt.json").write_text(json.dumps({"benchmarks": runs}), encoding="utf-8")
    cpp = render("bench/run.py", "cpp_figures", tmp_path / "hr-text-tokens.txt.json")
    assert cpp["snowball/serbian (C)"]["median_ns"] == pytest.approx(500)
    table = render("bench/run.py", "cpp_table", {"files": {"hr-text-tokens.txt": {"cpp": cpp}}})
    spread = "(cv 5.0 %)" if repetitions > 1 else "(one run)"
    assert table.splitlines()[:3] == [
        "| | running text |",
        "| --- | ---: |",
        f"| `Stemmer::stem`, aggressive | 100.0 ns {spread} |",
    ]
    assert table.splitlines()[-1] == "| `Stemmer::stem` ÷ Snowball, aggressive / conservative | 0.200 / 0.400 |"


def test_the_cpp_ab_table_gives_every_round_in_order():
    # Two rounds in which the order of the builds rotated: each row gives
    # the later build's ratio to the first in each round, in the order the
    # rounds ran, and the median, lowest and highest of those ratios.
    def run(a, b, snowball):
        return {"Stemmer::stem/aggressive": a, "snowball/serbian (C)": snowball, "Stemmer::stem/conservative": b}

    rounds = [
        {"order": ["start", "new"], "ns_per_word": {"start": run(40, 50, 400), "new": run(36, 40, 404)}},
        {"order": ["new", "start"], "ns_per_word": {"start": run(50, 40, 400), "new": run(40, 38, 396)}},
    ]
    figures = {"rounds": rounds}
    for bench in rounds[0]["ns_per_word"]["start"]:
        ratios = [r["ns_per_word"]["new"][bench] / r["ns_per_word"]["start"][bench] for r in rounds]
        figures[bench] = {
            "new": {"over_first": sum(ratios) / 2, "over_first_lowest": min(ratios), "over_first_highest": max(ratios)}
        }
    results = {"builds": {"start": "5f50d6b", "new": "."}, "files": {"hr-wordforms.txt": figures}}
    assert render("bench/compare_cpp.py", "rounds_table", results).splitlines() == [
        "| `Stemmer::stem`, build ÷ start | median | lowest | highest | each round |",
        "| --- | ---: | ---: | ---: | --- |",
        "| word forms, aggressive, new | 0.850 | 0.800 | 0.900 | 0.900, 0.800 |",
        "| word forms, conservative, new | 0.875 | 0.800 | 0.950 | 0.800, 0.950 |",
    ]


# A stand-in for korvel_bench: it notes that it ran, then writes Google
# Benchmark's JSON with the ns per word it is given.
FAKE_BENCH = """#!{python}
import json, sys
with open({log!r}, "a") as log:
    log.write({name!r} + "\\n")
out = next(a for a in sys.argv if a.startswith("--benchmark_out=")).split("=", 1)[1]
ns = {ns!r}
json.dump({{"benchmarks": [{{"name": n, "per_word": v * 1e-9}} for n, v in ns.items()]}}, open(out, "w"))
"""


def test_the_cpp_ab_rotates_its_builds_and_records_every_round(tmp_path):
    log = tmp_path / "runs.log"
    builds = {}
    for name, stem in (("start", 40.0), ("new", 36.0)):
        binary = tmp_path / name
        ns = {"Stemmer::stem/aggressive": stem, "snowball/serbian (C)": 400.0}
        binary.write_text(FAKE_BENCH.format(python=sys.executable, log=str(log), name=name, ns=ns), encoding="utf-8")
        binary.chmod(0o755)
        builds[name] = binary
    tokens = tmp_path / "hr-text-tokens.txt"
    tokens.write_text("kuca\n", encoding="utf-8")
    saved = tmp_path / "ab.json"
    command = [sys.executable, str(REPO / "bench" / "compare_cpp.py"), "--rounds", "3", "--json", str(saved)]
    command += [f"{name}={binary}" for name, binary in builds.items()] + [str(tokens)]
    subprocess.run(command, check=True, capture_output=True, text=True)
    results = json.loads(saved.read_text(encoding="utf-8"))
    figures = results["files"]["hr-text-tokens.txt"]
    orders = [["start", "new"], ["new", "start"], ["start", "new"]]
    assert [r["order"] for r in figures["rounds"]] == orders
    assert log.read_text(encoding="utf-8").split() == [name for order in orders for name in order]
    assert figures["Stemmer::stem/aggressive"]["new"]["over_first"] == pytest.approx(0.9)
    assert figures["over_snowball"]["Stemmer::stem/aggressive"]["start"]["median"] == pytest.approx(0.1)
    assert results["processor"] and results["builds"] == {name: str(binary) for name, binary in builds.items()}
    # A build that is neither a commit nor a path stops the run, naming it.
    failed = subprocess.run([*command[:2], "odd=no-such-build", str(tokens)], capture_output=True, text=True)
    assert failed.returncode != 0 and "no-such-build" in failed.stderr


@pytest.mark.parametrize("git", [True, False], ids=["git", "no git on PATH"])
def test_a_benchmarks_json_names_the_processor_and_the_commit(tmp_path, git):
    # Times, and the ratios between them, differ between processors: every
    # benchmark's JSON says which one ran it (bench/benchlib.py writes them
    # all), and the commit, which is unknown where git is missing.
    saved = tmp_path / "long-word.json"
    command = [sys.executable, str(REPO / "bench" / "long_word.py"), "--megabytes", "1", "--rounds", "1"]
    env = {**os.environ} if git else {**os.environ, "PATH": str(tmp_path)}
    subprocess.run([*command, "--json", str(saved)], check=True, capture_output=True, env=env)
    record = json.loads(saved.read_text(encoding="utf-8"))
    info = Path("/proc/cpuinfo")
    lines = info.read_text(encoding="utf-8", errors="replace").splitlines() if info.exists() else []
    models = [line.split(":", 1)[1].strip() for line in lines if line.startswith("model name")]
    assert record["processor"] == models[0] if models else record["processor"]
    if not git:
        assert record["commit"] == "unknown"
    elif shutil.which("git") and (REPO / ".git").exists():
        assert re.fullmatch(r"[0-9a-f]{40}(-dirty)?", record["commit"]), record["commit"]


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


@pytest.mark.parametrize(
    "text, described",
    [
        ("([the recipe](docs/recipes.md#x)): best", "(the recipe, `docs/recipes.md` in the source): best"),
        ("(see [LICENSE](LICENSE)). Then", "(see LICENSE, `LICENSE` in the source). Then"),
        ("(in [Quality](docs/quality.md)),\nthen", "(in Quality, `docs/quality.md` in the source),\nthen"),
        # Closed parentheses, those of a code span and those of an earlier
        # paragraph or link leave the link outside any.
        ("(a) and [Usage](docs/usage.md)", "(a) and Usage (`docs/usage.md`, in the source)"),
        ("a `(` is kept; [T](docs/t.md)", "a `(` is kept; T (`docs/t.md`, in the source)"),
        ("(a\n\n[U](docs/u.md)", "(a\n\nU (`docs/u.md`, in the source)"),
        ("[A](a.md) and [B](b.md)", "A (`a.md`, in the source) and B (`b.md`, in the source)"),
    ],
)
def test_a_link_inside_parentheses_names_its_file_without_a_second_pair(text, described):
    assert markdown_blocks.long_description(text).split("\n\n<!--")[0] == described


FIXTURE = """\
A call took 42.9 s on 2 cores and 13.0 s on 8, in 1,459 ns a token
(250 to 400 ns of it the binding; 9.8, 11.3 and 12.0 sat idle), with a
95 % interval; CPython 3.13.5t, `sleep 7 s`, 64 KiB pages, 16 bytes.
<!-- from bench/results/x.json:
42.9 s = one.seconds
13.0 s = eight.seconds
1,459 ns = 1e9 / rate
250 = floor - 10
400 ns = floor
9.8 = idle.0
11.3 = idle.1
12.0 sat idle = idle.2
-->
<!-- not measured: 95 % (the intervals' confidence) -->

Next, 2.5 times as fast.
"""


def test_the_figures_with_a_unit_are_found_and_tied_to_the_paragraph_above():
    first, second = markdown_blocks.paragraphs(FIXTURE)

    def number(at):
        return re.match(markdown_blocks.NUMBER, first.text[at:]).group(0)

    found = [number(at) for at in first.measured]
    # Not 2 (cores), 8, 3.13.5t, 7 s in code, 64 KiB (not a unit of
    # measurement here) or 16 bytes.
    assert found == ["42.9", "13.0", "1,459", "250", "400", "9.8", "11.3", "12.0", "95"]
    assert [tie.figure for tie in first.ties][-2:] == ["12.0 sat idle", "95 %"]
    assert first.ties[-1].source is None and first.ties[0].source == "bench/results/x.json"
    assert [number(markdown_blocks.figure_at(first, tie, 0)) for tie in first.ties] == found
    assert second.ties == () and second.text == "Next, 2.5 times as fast."


@pytest.mark.parametrize(
    "expression, value",
    [
        ("one.seconds", 42.9),
        ('"a.b"."c d".0', 7),
        ("100 * (eight.seconds - one.seconds) / one.seconds", 100 * (13.0 - 42.9) / 42.9),
        ("-idle.1", -11.3),
    ],
)
def test_a_tie_is_a_key_or_arithmetic_of_keys(expression, value):
    results = {"one": {"seconds": 42.9}, "eight": {"seconds": 13.0}, "a.b": {"c d": [7]}, "idle": [9.8, 11.3]}
    assert evaluate(expression, results) == pytest.approx(value)


@pytest.mark.parametrize(
    "expression, error",
    [
        ("one.minutes", LookupError),
        ("idle.5", LookupError),
        ("one", LookupError),
        ("__import__('os')", LookupError),
        ("2 ** one.seconds", ValueError),
        ("(1, 2)", ValueError),
    ],
)
def test_a_tie_to_no_figure_is_refused(expression, error):
    with pytest.raises(error):
        evaluate(expression, {"one": {"seconds": 42.9}, "idle": [9.8]})


@pytest.mark.parametrize(
    "figure, value, same",
    [
        ("42.9 s", 42.94, True),
        ("42.9 s", 42.96, False),
        ("1,459 ns", 1458.6, True),
        ("−29.2", -29.24, True),
        ("+5.8 points", 5.849, True),
        ("11 %", 10.6, True),
        ("2.5 times", 2.45, True),
        ("2.5 times", 2.44, False),
    ],
)
def test_a_figure_is_its_value_rounded_as_the_page_rounds(figure, value, same):
    assert matches(figure, value) is same


def test_the_long_description_leaves_the_ties_out():
    described = markdown_blocks.long_description(FIXTURE)
    assert "<!--" not in described.replace(markdown_blocks.LONG_DESCRIPTION_NOTE, "")
    assert described.startswith("A call took 42.9 s") and "16 bytes.\n\nNext, 2.5 times" in described


def test_ties_and_figures_in_code_are_not_read():
    text = "Took 42.9 s.\n<!-- from a.json:\n42.9 s = one\n-->\n\n```text\n<!-- from b.json:\n1 s = two\n-->\n```\n"
    text += "\n`<!-- not measured: 7 s -->` and `3 s`.\n"
    first, second = markdown_blocks.paragraphs(text)
    assert [(tie.source, tie.figure) for tie in first.ties] == [("a.json", "42.9 s")]
    assert second.ties == () and second.measured == ()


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
