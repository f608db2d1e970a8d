#!/usr/bin/env python3
"""Counts the instructions a token that korvel.stem costs from Python.

    python3 bench/count_instructions.py [TOKEN_FILE] [--python PY] [--floor-dir DIR]
                                        [--utf8 cached|fresh|both] [--jobs N] [--json OUT]

(`bash bench/count_instructions.sh` installs valgrind, korvel from this
checkout and the floors, and runs this.) Every figure comes from whole
processes of the interpreter PY (by default this one, which must have korvel
installed), each run under callgrind and counted entire (its total Ir):

- an empty run, which reads the tokens (TOKEN_FILE, by default the committed
  sample bench/data/hr-sample-tokens.txt) and imports korvel and the floors,
  and does nothing else;
- `list(map(len, tokens))`, the loop with the cheapest call in it;
- `list(map(f, tokens))`, `[f(t) for t in tokens]`,
  `[f(t, mode="conservative") for t in tokens]` and
  `list(map(f, tokens, itertools.repeat("conservative")))` for
  f = korvel.stem, the frozen floor's echo and today's floor's echo
  (bench/frozen_floor_module.cpp and bench/floor_module.cpp, imported from
  --floor-dir).

A call costs (map(f) - empty - (map(len) - empty)) / tokens: the
instructions of one call of f net of the loop around it, the guide's figure.
The mode by keyword costs ([f(t, mode=...)] - [f(t)]) / tokens more, the
same loop with and without it, and the call with it is the sum of the two;
the mode by position costs (map(f, tokens, repeat) - map(f)) / tokens more,
the repeat iterator's step included.

Every run executes the same program, which differs only in the loop it
picks, so import and start-up costs cancel; the runs are made repeatable
with PYTHONHASHSEED=0, a fixed environment, no bytecode written, and
address-space randomisation off (setarch -R) where the machine allows it.
The same build counts the same to the instruction; rebuilding the same code
(another folder, another venv) has moved korvel.stem's figure within 3
instructions a token and the floors' within 0.2.

Each set of runs is made in two states of the tokens' UTF-8 forms (--utf8
picks one): "cached", with those forms made in every run before the loop
(by the frozen floor, its results kept), as bench/run.py's timed rounds
meet them after its warm-up; and "fresh", with the tokens as read, so that
the first call on a token that is not ASCII makes and keeps its UTF-8 form,
as a caller's first call does. The cached state needs the frozen floor.
The guide is korvel.stem in the default mode over the committed sample
with the UTF-8 forms cached. With --json OUT the figures, and every run's
total, are also written to OUT.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from benchlib import read_text, write_json

HERE = Path(__file__).resolve().parent
DEFAULT_TOKENS = HERE / "data" / "hr-sample-tokens.txt"
DEFAULT_FLOOR_DIR = HERE.parent / "build" / "bench" / "bench"

# Each row: the function it calls, and the module that must be importable
# from the floor folder for it (imported in every run when it is).
FUNCTIONS = {
    "korvel.stem": ("korvel.stem", None),
    "frozen floor": ("korvel_frozen_floor.echo", "korvel_frozen_floor"),
    "boundary floor": ("korvel_floor.echo", "korvel_floor"),
}
# The loops a run may make, by the name the program knows them by.
LOOPS = {
    "map": "list(map(f, tokens))",
    "plain": "[f(t) for t in tokens]",
    "keyword": '[f(t, mode="conservative") for t in tokens]',
    "positional": 'list(map(f, tokens, itertools.repeat("conservative")))',
}
# The figures' names for the calls with the mode.
KEYWORD = 'mode="conservative" by keyword'
POSITIONAL = '"conservative" by position'
# The states of the tokens' UTF-8 forms that the runs are made in.
STATES = ("cached", "fresh")

# The one program every run executes: argv gives the token file, the floor
# folder, the floor modules to import, the state of the UTF-8 forms, and
# the function and loop ("-" for none: the empty run).
PROGRAM = """\
import itertools
import sys
tokens_path, floor_dir, modules, state, name, loop = sys.argv[1:7]
sys.path.insert(0, floor_dir)
import korvel
for module in filter(None, modules.split(",")):
    __import__(module)
with open(tokens_path, encoding="utf-8") as file:
    tokens = file.read().split("\\n")[:-1]
if state == "cached":
    # The frozen floor makes each token's UTF-8 form; its results are kept,
    # since a value made and freed on every step can cost a different
    # number of instructions from one process to the next as the
    # allocator's pools happen to fall.
    warmed = list(map(sys.modules["korvel_frozen_floor"].echo, tokens))
if name != "-":
    module, _, attribute = name.rpartition(".")
    f = getattr(sys.modules[module], attribute) if module else len
    if loop == "map":
        result = list(map(f, tokens))
    elif loop == "plain":
        result = [f(t) for t in tokens]
    elif loop == "keyword":
        result = [f(t, mode="conservative") for t in tokens]
    else:
        result = list(map(f, tokens, itertools.repeat("conservative")))
"""


def available_floors(python: str, floor_dir: Path) -> list[str]:
    """The floor modules that PY can import from `floor_dir`."""
    found = []
    for _, module in FUNCTIONS.values():
        if module is None:
            continue
        probe = subprocess.run(
            [python, "-c", f"import sys; sys.path.insert(0, {str(floor_dir)!r}); import {module}"],
            capture_output=True,
            check=False,
        )
        if probe.returncode == 0:
            found.append(module)
        else:
            note = f"note: {module} is not importable from {floor_dir}; run bench/count_instructions.sh"
            print(note, file=sys.stderr)
    return found


def no_randomisation() -> list[str]:
    """setarch's prefix that turns address-space randomisation off, where it works."""
    setarch = shutil.which("setarch")
    if setarch is None:
        return []
    prefix = [setarch, platform.machine(), "-R"]
    if subprocess.run([*prefix, "true"], capture_output=True, check=False).returncode != 0:
        return []
    return prefix


def total_instructions(callgrind_out: Path) -> int:
    text = callgrind_out.read_text(encoding="utf-8", errors="replace")
    match = re.search(r"^(?:summary|totals):\s*(\d+)", text, re.MULTILINE)
    if match is None:
        raise SystemExit(f"{callgrind_out}: no total in callgrind's output")
    return int(match.group(1))


def count(python: str, prefix: list[str], folder: Path, tokens: Path, floor_dir: Path, modules: list[str], run: tuple):
    """The whole process's instructions for one run: (state, function, loop)."""
    out = folder / ("callgrind." + re.sub(r"\W+", "_", "-".join(run)) + ".out")
    environment = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "PYTHONHASHSEED": "0",
        "PYTHONDONTWRITEBYTECODE": "1",
        "LC_ALL": "C.UTF-8",
    }
    command = [*prefix, "valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", python, "-s", "-c", PROGRAM]
    command += [str(tokens), str(floor_dir), ",".join(modules), *run]
    done = subprocess.run(command, env=environment, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"run {run} failed ({done.returncode}):\n{done.stderr[-3000:]}")
    return total_instructions(out)


def figures_of(counted: dict, state: str, functions: dict[str, str], tokens: int) -> dict:
    """Per function: the call in the default mode net of the loop, the call
    with the mode by keyword and by position, and what each mode adds."""

    def run(name, loop):
        return counted[(state, name, loop)]

    figures = {}
    for row, name in functions.items():
        call = (run(name, "map") - run("len", "map")) / tokens
        keyword = (run(name, "keyword") - run(name, "plain")) / tokens
        positional = (run(name, "positional") - run(name, "map")) / tokens
        figures[row] = {
            "default mode": call,
            KEYWORD: call + keyword,
            POSITIONAL: call + positional,
            "the mode by keyword adds": keyword,
            "the mode by position adds": positional,
        }
    return figures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tokens", nargs="?", type=Path, default=DEFAULT_TOKENS, help="token file, one per line")
    parser.add_argument("--python", default=sys.executable, help="the interpreter, with korvel installed")
    parser.add_argument("--floor-dir", type=Path, default=DEFAULT_FLOOR_DIR, help="where the floors were built")
    parser.add_argument(
        "--utf8", choices=(*STATES, "both"), default="both", help="the state of the tokens' UTF-8 forms (default both)"
    )
    parser.add_argument("--jobs", type=int, default=4, help="callgrind runs at once (default 4)")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args()
    if shutil.which("valgrind") is None:
        raise SystemExit("valgrind is missing: bash bench/count_instructions.sh installs it")

    floor_dir = arguments.floor_dir.resolve()
    modules = available_floors(arguments.python, floor_dir)
    functions = {row: name for row, (name, module) in FUNCTIONS.items() if module is None or module in modules}
    states = STATES if arguments.utf8 == "both" else (arguments.utf8,)
    if "korvel_frozen_floor" not in modules:
        if arguments.utf8 == "cached":
            raise SystemExit("the UTF-8 forms are cached by the frozen floor, which is not built")
        states = ("fresh",)
    runs = [(state, "-", "-") for state in states] + [(state, "len", "map") for state in states]
    runs += [(state, name, loop) for state in states for name in functions.values() for loop in LOOPS]
    prefix = no_randomisation()
    version = subprocess.run(
        [arguments.python, "-c", "import sys; print(sys.version.split()[0])"],
        capture_output=True,
        text=True,
        check=True,
    ).stdout.strip()

    with tempfile.TemporaryDirectory(prefix="korvel-count-") as scratch:
        folder = Path(scratch)
        # A plain copy of the tokens (decompressed, if need be), which every
        # run reads the same way.
        plain = folder / "tokens.txt"
        plain.write_text(read_text(arguments.tokens), encoding="utf-8")
        tokens = len(plain.read_text(encoding="utf-8").split("\n")[:-1])
        with concurrent.futures.ThreadPoolExecutor(max(1, arguments.jobs)) as pool:
            totals = pool.map(lambda run: count(arguments.python, prefix, folder, plain, floor_dir, modules, run), runs)
            counted = dict(zip(runs, totals, strict=True))

    print(
        f"{arguments.tokens.name}: {tokens:,} tokens; CPython {version} ({arguments.python}); callgrind over "
        f"whole processes, PYTHONHASHSEED=0, address-space randomisation "
        f"{'off' if prefix else 'on (setarch -R does not work here)'}"
    )
    results: dict[str, dict] = {}
    for state in states:
        empty = counted[(state, "-", "-")]
        loop = (counted[(state, "len", "map")] - empty) / tokens
        figures = figures_of(counted, state, functions, tokens)
        ratios = {
            f"korvel.stem ÷ {floor}": {
                label: figures["korvel.stem"][label] / figures[floor][label]
                for label in ("default mode", KEYWORD, POSITIONAL)
            }
            for floor in ("frozen floor", "boundary floor")
            if floor in figures
        }
        results[state] = {"instructions_per_token": figures, "ratios": ratios, "loop_per_token": loop}
        print()
        print(
            f"UTF-8 forms {state} ({'made before the loop' if state == 'cached' else 'made by the first call'}): "
            f"the empty run {empty:,} instructions; the loop list(map(len, tokens)) {loop:.1f} a token"
        )
        print(
            "| instructions a call, net of the loop | default mode | mode= by keyword | by position "
            "| the keyword adds: [f(t, mode=...)] - [f(t)] | the position adds: map(f, tokens, repeat) - map(f) |"
        )
        print("| --- | ---: | ---: | ---: | ---: | ---: |")
        for row, values in figures.items():
            print(f"| {row} | " + " | ".join(f"{value:.1f}" for value in values.values()) + " |")
        for row, values in ratios.items():
            print(f"| {row} | " + " | ".join(f"{value:.2f}" for value in values.values()) + " | | |")
    write_json(
        arguments.json,
        {
            "tokens_file": arguments.tokens.name,
            "tokens": tokens,
            "python_counted": version,
            "address_space_randomisation": not prefix,
            "utf8": results,
            "process_totals": {"/".join(run): total for run, total in counted.items()},
        },
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
