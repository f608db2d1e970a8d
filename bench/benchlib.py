"""What the bench scripts share: the recipes they time, as the Markdown
pages print them; the committed corpus; what a figure's JSON records of the
run that made it (the command, the commit, the processor, the machine's
load)."""

from __future__ import annotations

import json
import lzma
import os
import platform
import subprocess
import sys
import time
import types
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# The one reader of the Markdown pages, shared with the tests.
sys.path.insert(0, str(REPO / "tools"))
import markdown_blocks  # noqa: E402  (tools/ is a folder of scripts, not a package)

CORPUS = REPO / "tests" / "data" / "corpus"
RUNNING_TEXT = CORPUS / "hr-text-tokens.txt.xz"
WORD_FORMS = CORPUS / "hr-wordforms.txt.xz"
SAMPLE_TOKENS = REPO / "bench" / "data" / "hr-sample-tokens.txt"


def python_block(first_line: str) -> str:
    """The one Python code block of the pages (README.md, CONTRIBUTING.md,
    docs/*.md) that starts with `first_line`, as tools/markdown_blocks.py
    reads them: a recipe printed on no page, or on more than one, stops the
    run, so no two pages can print it differently."""
    try:
        return markdown_blocks.python_block(first_line, REPO)
    except LookupError as error:
        raise SystemExit(str(error)) from None


def recipe(first_line: str, name: str) -> types.ModuleType:
    """The block that starts with `first_line`, run as the module `name`."""
    module = types.ModuleType(name)
    exec(compile(python_block(first_line), f"{name}.py", "exec"), module.__dict__)
    return module


def read_text(path: Path) -> str:
    """A UTF-8 file, decompressed first if its name ends in .xz."""
    if not path.is_file():
        raise SystemExit(f"{path} is missing: name a token file, one token a line")
    data = path.read_bytes()
    return (lzma.decompress(data) if path.suffix == ".xz" else data).decode("utf-8")


def read_tokens(path: Path) -> list[str]:
    return [token for token in read_text(path).split("\n") if token]


def cpu_times(cpus: set[int]) -> tuple[int, int]:
    """(idle, total) clock ticks so far, summed over `cpus`, from /proc/stat."""
    idle = total = 0
    with open("/proc/stat", encoding="ascii") as stat:
        for line in stat:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cpus:
                ticks = [int(field) for field in fields[:8]]  # up to steal; guest time is inside user
                idle += ticks[3] + ticks[4]  # idle and iowait
                total += sum(ticks)
    return idle, total


def idle_cores(seconds: float = 1.0) -> float:
    """How many of the cores this process may use sat idle over the next
    `seconds`: the idle share of their time, times their count."""
    cpus = os.sched_getaffinity(0)
    idle_0, total_0 = cpu_times(cpus)
    time.sleep(seconds)
    idle_1, total_1 = cpu_times(cpus)
    return len(cpus) * (idle_1 - idle_0) / max(1, total_1 - total_0)


def commit() -> str:
    """The commit measured, with "-dirty" when the work tree differs from it."""

    def git(*arguments):
        try:
            return subprocess.run(["git", *arguments], cwd=REPO, capture_output=True, text=True, check=False).stdout
        except OSError:  # no git on PATH: the commit is unknown
            return ""

    head = git("rev-parse", "HEAD").strip() or "unknown"
    return head + ("-dirty" if git("status", "--porcelain", "--untracked-files=no").strip() else "")


def command() -> str:
    """This run's command line, with paths inside the repository relative to
    it; or the one that a wrapper script names in KORVEL_BENCH_COMMAND."""
    if os.environ.get("KORVEL_BENCH_COMMAND"):
        return os.environ["KORVEL_BENCH_COMMAND"]

    def shown(argument):
        path = Path(argument)
        if path.is_absolute() and path.is_relative_to(REPO):
            return str(path.relative_to(REPO))
        return argument

    script = Path(sys.argv[0]).resolve()
    script_shown = str(script.relative_to(REPO)) if script.is_relative_to(REPO) else sys.argv[0]
    return " ".join(["python", script_shown, *map(shown, sys.argv[1:])])


def processor() -> str:
    """The processor's model as the kernel names it in /proc/cpuinfo, or the
    machine's architecture where it names none: times, and the ratios
    between them, differ from one processor to another."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as info:
            for line in info:
                key, _, value = line.partition(":")
                if key.strip() in ("model name", "Model", "Hardware", "cpu model") and value.strip():
                    return value.strip()
    except OSError:
        pass
    return platform.machine() or "unknown"


def builds_and_files(parser, items: list[str], what: str) -> tuple[dict[str, str], list[Path]]:
    """Splits the comparison scripts' arguments: NAME=BUILD for each build,
    in order, then the token files (default: the committed sample)."""
    builds = dict(item.split("=", 1) for item in items if "=" in item)
    files = [Path(item) for item in items if "=" not in item] or [SAMPLE_TOKENS]
    if not builds:
        parser.error(f"name at least one build as NAME={what}")
    return builds, files


def write_json(path: Path | None, figures: dict) -> None:
    """Writes a run's figures, with the command, the commit and the processor
    that made them."""
    if path is None:
        return
    record = {
        "command": command(),
        "commit": commit(),
        "processor": processor(),
        "python": sys.version.split()[0],
        **figures,
    }
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(record, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
    print(f"figures written to {path}")
