#!/usr/bin/env python3
"""Reads the project's Markdown pages (README.md, CONTRIBUTING.md, docs/*.md):
their fenced code blocks, sections, marked regions, tables, links and
headings. Every test and bench script that reads a page reads it through
this module, so that they all agree on what a block is.

    python3 tools/markdown_blocks.py setup-command install|test
    python3 tools/markdown_blocks.py python-block FIRST_LINE
    python3 tools/markdown_blocks.py long-description [--check]

`setup-command` prints the command line of the README's Set-up section
(install: the first line of its first ```sh block; test: the first line of
its second). `python-block` prints the one Python block of the pages that
starts with FIRST_LINE. `long-description` writes the package's long
description, the README with every relative link made plain text (an
index page cannot resolve them), to docs/long-description.md; with
--check it only says whether that file is up to date.

Standard library only: it runs before anything is installed.
"""

import argparse
import re
import sys
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# Made from README.md by `long-description`, and not a page of its own.
LONG_DESCRIPTION = Path("docs") / "long-description.md"
LONG_DESCRIPTION_NOTE = "<!-- made from README.md by python3 tools/markdown_blocks.py long-description -->"

FENCE = re.compile(r"^```([\w+-]*)[ \t]*\n(.*?)^```[ \t]*$", re.M | re.S)
HEADING = re.compile(r"^(#{1,6})[ \t]+(.+?)[ \t]*#*[ \t]*$", re.M)
# An inline link or image: [text](target) or ![text](target), the target
# without spaces (an optional title after it is allowed).
LINK = re.compile(r"(!?)\[((?:[^\[\]]|\[[^\]]*\])*)\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)


@dataclass(frozen=True)
class Block:
    """A fenced code block: its page, the line its text starts on (counted
    from 1), its language and its text."""

    page: Path
    line: int
    language: str
    text: str


def pages(repo: Path = REPO) -> list[Path]:
    """The project's Markdown pages, the README first."""
    found = [repo / "README.md", repo / "CONTRIBUTING.md"]
    found += sorted(path for path in (repo / "docs").glob("*.md") if path != repo / LONG_DESCRIPTION)
    return [path for path in found if path.is_file()]


def read(page: Path) -> str:
    return page.read_text(encoding="utf-8")


def blocks(page: Path, language: str | None = None, text: str | None = None) -> list[Block]:
    """The page's fenced code blocks, of one language if it is given."""
    text = read(page) if text is None else text
    found = []
    for match in FENCE.finditer(text):
        if language is None or match.group(1) == language:
            found.append(Block(page, text.count("\n", 0, match.start(2)) + 1, match.group(1), match.group(2)))
    return found


def python_blocks(repo: Path = REPO) -> list[Block]:
    return [block for page in pages(repo) for block in blocks(page, "python")]


def python_block(first_line: str, repo: Path = REPO) -> str:
    """The one Python block of the pages that starts with `first_line`."""
    found = [block for block in python_blocks(repo) if block.text.startswith(first_line)]
    if len(found) != 1:
        where = ", ".join(f"{block.page.name}:{block.line}" for block in found) or "none"
        raise LookupError(f"{len(found)} python blocks of the pages start with {first_line!r} ({where})")
    return found[0].text


def without_code_blocks(text: str) -> str:
    return FENCE.sub(lambda match: "\n" * match.group(0).count("\n"), text)


def without_code(text: str) -> str:
    """The text with its code blocks and code spans blanked out (newlines
    kept, so that line numbers hold), for reading its prose alone."""
    return CODE_SPAN.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), without_code_blocks(text))


def headings(text: str) -> list[tuple[int, str]]:
    """The headings of a page, as (level, title), outside code blocks."""
    return [(len(match.group(1)), match.group(2)) for match in HEADING.finditer(without_code_blocks(text))]


def section(text: str, title: str) -> str:
    """The text under the heading `title`, up to the next heading of the
    same level or higher."""
    prose = without_code_blocks(text)
    for match in HEADING.finditer(prose):
        if match.group(2) == title:
            level = len(match.group(1))
            following = (m for m in HEADING.finditer(prose, match.end()) if len(m.group(1)) <= level)
            end = next(following, None)
            return text[match.end() : end.start() if end else len(text)]
    raise LookupError(f"no heading {title!r}")


def slug(title: str) -> str:
    """The anchor a repository host gives a heading: lower case, without
    punctuation but - and _, spaces as hyphens."""
    title = re.sub(r"`([^`]*)`", r"\1", title)
    title = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", title)
    return re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")


def anchors(text: str) -> set[str]:
    """The anchors of a page's headings (a repeated heading gets -1, -2, ...)."""
    seen: dict[str, int] = {}
    found = set()
    for _, title in headings(text):
        base = slug(title)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def links(text: str) -> list[tuple[int, bool, str, str]]:
    """The page's links and images outside code, as (line, is an image,
    text, target)."""
    prose = without_code(text)
    return [
        (prose.count("\n", 0, match.start()) + 1, match.group(1) == "!", match.group(2), match.group(3))
        for match in LINK.finditer(prose)
    ]


def is_absolute(target: str) -> bool:
    return bool(re.match(r"[a-z][a-z0-9+.-]*:", target))


def marked(text: str, name: str) -> list[tuple[str, str]]:
    """The regions between `<!-- NAME...-->` and `<!-- end of NAME -->`, as
    (what the opening comment says after NAME, the region's text)."""
    pattern = re.compile(rf"<!-- {re.escape(name)}(.*?)-->\n(.*?)<!-- end of {re.escape(name)} -->", re.S)
    return [(match.group(1).strip(" :"), match.group(2)) for match in pattern.finditer(text)]


def figure_tables(text: str) -> list[int]:
    """The lines (counted from 1) on which the page's tables of figures
    start: those with a right-aligned column (`---:`), as figures are."""
    lines = without_code_blocks(text).splitlines()
    return [
        number
        for number, (line, below) in enumerate(zip(lines, lines[1:], strict=False), 1)
        if line.startswith("|") and below.startswith("|") and re.search(r"-:\s*\|", below)
    ]


# A figure as the pages write it: an optional sign (+, - or the minus sign),
# digits with or without thousands commas, an optional decimal part; not a
# piece of a version (3.13.5), a name (cp311) or a longer number.
NUMBER = r"(?<![\w.,])[+\-−]?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?(?![\w]|[.,]\d)"
# The units of measurement the pages give figures in. A number followed by
# one of them states a measurement, and a measurement is given with one of
# them, or in a range or list with one that has it ("250 to 400 ns",
# "9.8, 11.3 and 12.0 sat idle"). Counts of things, versions, years, sizes
# of types and the like carry none of these and are not read.
UNIT = (
    r"(?:ns|µs|ms|s|min|h|kB|MB|GB|×|%|points?|instructions|times|M tokens|(?:cores? )?(?:sat )?idle"
    r"|(?:milli)?seconds?|minutes?|hours?|(?:kilo|mega|giga)bytes)(?![\w])"
)
MEASURED = re.compile(rf"({NUMBER})(?:[ \t]|\n)?{UNIT}")
# What joins a figure to the next in a range, or in a list that gives the
# unit once, at its end.
RANGE = re.compile(r"\s*(?:to|–|against|or)\s*")
LIST = re.compile(r"\s*(?:,|and|, and)\s*")
# Under a paragraph, the comments that tie its figures: to the JSON that a
# benchmark writes, one figure a line, as the page writes it, then `=` and
# the key in that JSON, or an expression of keys;
#
#     <!-- from bench/results/recipes.json:
#     75.9 s = process_pool.one_process_seconds
#     2.4 = sizes."forms" / sizes."lemmas"
#     -->
#
# or to nothing, for a figure with a unit that is not a measurement:
#
#     <!-- not measured: 95 % (the intervals' confidence) -->
TIES = re.compile(r"<!-- from (\S+?):[ \t]*\n(.*?)-->|<!-- not measured: (.*?) -->", re.S)
COMMENT = re.compile(r"<!--.*?-->", re.S)


@dataclass(frozen=True)
class Tie:
    """What a figure of a paragraph is checked against: a JSON file and an
    expression of its keys, or (`source` None) the reason it is not a
    measurement. `figure` is the figure as the page writes it."""

    line: int
    figure: str
    source: str | None
    expression: str


@dataclass(frozen=True)
class Paragraph:
    """A paragraph or list of a page's prose, with its whitespace made
    single spaces and its code, comments and link targets blanked out; the
    figures in it that carry a unit (as offsets into `text`); and the ties
    under it."""

    line: int
    text: str
    measured: tuple[int, ...]
    ties: tuple[Tie, ...]


def number_value(figure: str) -> tuple[float, int]:
    """The value of a figure as written ("1,459", "−29.2", "+0.5 s") and its
    number of decimals."""
    number = re.match(NUMBER, figure.strip())
    if number is None:
        raise ValueError(f"{figure!r} does not start with a number")
    digits = number.group(0).replace(",", "").replace("−", "-")
    return float(digits), len(digits.partition(".")[2])


def _blank(match: re.Match) -> str:
    return re.sub(r"[^\n]", " ", match.group(0))


def _measured(text: str) -> tuple[int, ...]:
    """Where the figures with a unit start in `text`: each number followed
    by a unit, and those joined to one in a range, or in a list of figures
    with as many decimals."""
    numbers = list(re.finditer(NUMBER, text))
    flagged = {match.start() for match in MEASURED.finditer(text)}
    for before, after in reversed(list(zip(numbers, numbers[1:], strict=False))):
        if after.start() not in flagged:
            continue
        between = text[before.end() : after.start()]
        decimals = [len(match.group(0).partition(".")[2]) for match in (before, after)]
        if RANGE.fullmatch(between) or (LIST.fullmatch(between) and decimals[0] == decimals[1]):
            flagged.add(before.start())
    return tuple(sorted(flagged))


def paragraphs(text: str) -> list[Paragraph]:
    """The page's prose, paragraph by paragraph, with the figures to check
    and the ties under each. Code blocks, code spans, tables and comments
    are not prose; a tie comment belongs to the paragraph above it."""
    prose = without_code(text)
    prose = LINK.sub(lambda match: f"{match.group(1)}[{match.group(2)}]()", prose)
    prose = COMMENT.sub(_blank, prose)
    lines = ["" if line.startswith("|") else line for line in prose.splitlines()]
    found: list[tuple[int, list[str]]] = []
    for number, line in enumerate(lines, 1):
        if not line.strip():
            continue
        if found and found[-1][0] + len(found[-1][1]) == number:
            found[-1][1].append(line)
        else:
            found.append((number, [line]))
    starts = [start for start, _ in found]
    ties: dict[int, list[Tie]] = {start: [] for start in starts}
    for match in TIES.finditer(without_code(text)):
        at = match.string.count("\n", 0, match.start()) + 1
        above = [start for start in starts if start < at]
        if not above:
            raise ValueError(f"line {at}: a tie with no paragraph above it")
        if match.group(3) is not None:
            for figure in re.split(r",\s*(?=[+\-−]?\d)", " ".join(match.group(3).split())):
                ties[above[-1]].append(Tie(at, figure.split(" (")[0], None, figure))
            continue
        for offset, line in enumerate(match.group(2).splitlines(), 1):
            if line.strip():
                figure, equals, expression = line.partition(" = ")
                if not equals:
                    raise ValueError(f"line {at + offset}: a tie is FIGURE = KEY, not {line!r}")
                ties[above[-1]].append(Tie(at + offset, figure.strip(), match.group(1), expression.strip()))
    result = []
    for start, chunk in found:
        joined = " ".join(" ".join(chunk).split())
        result.append(Paragraph(start, joined, _measured(joined), tuple(ties[start])))
    return result


def figure_at(paragraph: Paragraph, tie: Tie, nth: int) -> int | None:
    """Where the `nth` (from 0) occurrence of the tie's figure starts in the
    paragraph, or None."""
    pattern = r"(?<![\w.,])" + re.escape(" ".join(tie.figure.split())) + r"(?![\w]|[.,]\d)"
    found = [match.start() for match in re.finditer(pattern, paragraph.text)]
    return found[nth] if nth < len(found) else None


def without_ties(text: str) -> str:
    """The text without its tie comments, each with the line it stood on."""
    return re.sub(rf"\n[ \t]*(?:{TIES.pattern})[ \t]*(?=\n|$)", "", text, flags=re.S)


def table_rows(region: str) -> list[tuple[str, ...]]:
    """The body rows of the Markdown table in a region, as tuples of cells."""
    lines = [line for line in region.strip().splitlines() if line.startswith("|")]
    return [tuple(cell.strip() for cell in line.strip().strip("|").split("|")) for line in lines[2:]]


def setup_command(which: str, repo: Path = REPO) -> str:
    """The README's install or test command, from its Set-up section."""
    order = {"install": 0, "test": 1}
    if which not in order:
        raise ValueError(f"no {which!r} command: install or test")
    readme = repo / "README.md"
    found = blocks(readme, "sh", section(read(readme), "Set-up"))
    if len(found) <= order[which]:
        raise LookupError(f"the README's Set-up section has no {which} command (its ```sh block {order[which] + 1})")
    return found[order[which]].text.splitlines()[0]


def in_parentheses(text: str, at: int) -> bool:
    """Whether `at` stands inside parentheses opened earlier in its
    paragraph, outside code spans."""
    paragraph = text[text.rfind("\n\n", 0, at) + 1 : at]
    prose = re.sub(r"`[^`\n]*`", "", paragraph)
    return prose.count("(") > prose.count(")")


def plain_link(match: re.Match) -> str:
    image, label, target = match.group(1), match.group(2), match.group(3)
    if is_absolute(target):
        return match.group(0)
    if target.startswith("#"):
        return label
    path = target.split("#")[0]
    # Inside parentheses the file is named after a comma, not in a second
    # pair of parentheses.
    if in_parentheses(match.string, match.start()):
        return f"{label}, `{path}` in the source" if not image else f"{label}: `{path}` in the source"
    return f"{label} (`{path}`, in the source)" if not image else f"({label}: `{path}`, in the source)"


def long_description(readme: str) -> str:
    """The README as an index page shows it: each relative link (to a file
    or to a heading) becomes plain text naming its file, as an index page
    resolves neither, and the comments that tie its figures to their JSON
    are left out."""
    return LINK.sub(plain_link, without_ties(readme)).rstrip("\n") + "\n\n" + LONG_DESCRIPTION_NOTE + "\n"


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    command = commands.add_parser("setup-command", help="print the README's install or test command")
    command.add_argument("which", choices=["install", "test"])
    block = commands.add_parser("python-block", help="print the python block that starts with FIRST_LINE")
    block.add_argument("first_line")
    describe = commands.add_parser("long-description", help=f"write {LONG_DESCRIPTION} from README.md")
    describe.add_argument("--check", action="store_true", help="change nothing; fail if it is stale")
    arguments = parser.parse_args(argv)
    try:
        if arguments.command == "setup-command":
            print(setup_command(arguments.which))
        elif arguments.command == "python-block":
            sys.stdout.write(python_block(arguments.first_line))
        else:
            wanted = long_description(read(REPO / "README.md"))
            target = REPO / LONG_DESCRIPTION
            if arguments.check:
                if not target.is_file() or read(target) != wanted:
                    print(f"{LONG_DESCRIPTION} is stale: python3 tools/markdown_blocks.py long-description")
                    return 1
            else:
                target.write_text(wanted, encoding="utf-8")
    except (LookupError, ValueError) as error:
        print(f"markdown_blocks: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
