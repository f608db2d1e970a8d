"""The first initialisation of korvel in a process wins, wherever it happens;
every later one raises ImportError, and the module made first keeps working.

Each case runs in a fresh process, since the rule is process-wide, and
makes its sub-interpreters through the probe's C helper."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest
from conftest import FREE_THREADED

ONCE = "ImportError: korvel may be initialised only once per interpreter process"
# What an isolated sub-interpreter says of any single-phase module, once
# PyInit_korvel has run in it.
NOT_ISOLATED = "ImportError: module korvel does not support loading in subinterpreters"

# On a free-threaded build every sub-interpreter, legacy ones too, checks
# that its extensions are multi-phase, and refuses korvel as an isolated one
# does.
LEGACY_REFUSES = FREE_THREADED

# Isolated sub-interpreters came in 3.12; on 3.11 their cases do not exist
# (rather than skip: a probe test that skips is a failure under CI).
HAS_ISOLATED = sys.version_info >= (3, 12)


def run_case(probe, *pieces):
    """Runs the pieces of code, one after another, in a new interpreter that
    has the probe as `probe` and `sub(code, isolated)`; returns the lines it
    printed."""
    code = f"import sys\nsys.path.insert(0, {str(Path(probe.__file__).parent)!r})\n"
    code += "import korvel_probe as probe\n"
    code += "def sub(code, isolated=False):\n    return probe.run_in_subinterpreter(code, isolated)\n"
    code += "".join(textwrap.dedent(piece) for piece in pieces)
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout.splitlines()


MAIN_IMPORT = """
    try:
        import korvel
        print("main:", korvel.stem("kuca"))
    except ImportError as error:
        print("main: ImportError:", error)
"""
SUB_IMPORT = "import korvel\nresult = korvel.stem('kuca')"


@pytest.mark.parametrize(
    "isolated", [False, True] if HAS_ISOLATED else [False], ids=["legacy", "isolated"][: 1 + HAS_ISOLATED]
)
def test_main_first_then_a_sub_interpreter(probe, isolated):
    lines = run_case(
        probe,
        MAIN_IMPORT,
        f"""
        print("sub:", sub({SUB_IMPORT!r}, {isolated}))
        print("main again:", korvel.stem("kuca"), korvel.stem("ljudi", "conservative"))
        """,
    )
    # An isolated interpreter refuses the single-phase module itself.
    refused = NOT_ISOLATED if isolated or LEGACY_REFUSES else ONCE
    assert lines == ["main: kuć", f"sub: {refused}", "main again: kuć čovjek"]


def test_a_legacy_sub_interpreter_first_then_main(probe):
    lines = run_case(
        probe,
        f"""
        print("sub:", sub({SUB_IMPORT!r}))
        print("second sub:", sub({SUB_IMPORT!r}))
        """,
        MAIN_IMPORT,
    )
    if LEGACY_REFUSES:
        # Refused as in an isolated interpreter, after PyInit_korvel has
        # run there, so that attempt counts as the first.
        assert lines == [f"sub: {NOT_ISOLATED}", f"second sub: {NOT_ISOLATED}", f"main: {ONCE}"]
    elif sys.version_info < (3, 13):
        assert lines == ["sub: ok: kuć", f"second sub: {ONCE}", f"main: {ONCE}"]
    else:
        # From 3.13 the import system runs a single-phase module's
        # initialiser in the main interpreter first and then again for the
        # sub-interpreter. The second run is refused, so a sub-interpreter
        # that imports korvel first fails, and korvel is then closed to the
        # whole process.
        assert lines == [f"sub: {ONCE}", f"second sub: {ONCE}", f"main: {ONCE}"]


def an_isolated_sub_interpreter_first_then_main(probe):
    # The isolated interpreter refuses the module only after PyInit_korvel
    # has run, so that first initialisation counts: korvel cannot be used
    # anywhere in this process afterwards.
    lines = run_case(
        probe,
        f"""
        print("sub:", sub({SUB_IMPORT!r}, True))
        print("legacy sub:", sub({SUB_IMPORT!r}))
        """,
        MAIN_IMPORT,
    )
    legacy = NOT_ISOLATED if LEGACY_REFUSES else ONCE
    assert lines == [f"sub: {NOT_ISOLATED}", f"legacy sub: {legacy}", f"main: {ONCE}"]


if HAS_ISOLATED:
    test_an_isolated_sub_interpreter_first_then_main = an_isolated_sub_interpreter_first_then_main


def test_threads_stem_right_while_sub_interpreters_are_refused(probe):
    # Threads stem while two others keep making sub-interpreters that try to
    # import korvel, of both kinds where there are two: every attempt is
    # refused, the stems stay right, and the GIL stays as the build has it.
    # (With a GIL, each step of making an interpreter waits its turn behind
    # every stemming thread, so there are fewer of them.)
    stemmers = min(8, len(os.sched_getaffinity(0))) if FREE_THREADED else 2
    lines = run_case(
        probe,
        MAIN_IMPORT,
        f"""
        import threading
        words = ["Najljepsih,", "kuca", "ljudi", "gradovi", "ΛόγοΣ", "moramo", ""] * 100
        expected = {{mode: [korvel.stem(w, mode) for w in words] for mode in ("aggressive", "conservative")}}
        wrong, outcomes, stop = [], [], threading.Event()

        def stem_until_stopped():
            while not stop.is_set():
                for mode, stems in expected.items():
                    if [korvel.stem(w, mode) for w in words] != stems:
                        wrong.append(mode)

        def make_sub_interpreters(kinds):
            for n in range(6):
                isolated = kinds[n % len(kinds)]
                outcomes.append((isolated, sub({SUB_IMPORT!r}, isolated)))

        kinds = [False, True] if {HAS_ISOLATED} else [False]
        stemming = [threading.Thread(target=stem_until_stopped) for _ in range({stemmers})]
        making = [threading.Thread(target=make_sub_interpreters, args=(kinds,)) for _ in range(2)]
        for thread in stemming + making:
            thread.start()
        for thread in making:
            thread.join()
        stop.set()
        for thread in stemming:
            thread.join()
        print("wrong:", len(wrong))
        for isolated, outcome in sorted(set(outcomes)):
            print("isolated:" if isolated else "legacy:", outcome)
        print("gil:", getattr(sys, "_is_gil_enabled", lambda: True)())
        """,
    )
    expected = ["main: kuć", "wrong: 0", f"legacy: {NOT_ISOLATED if LEGACY_REFUSES else ONCE}"]
    if HAS_ISOLATED:
        expected.append(f"isolated: {NOT_ISOLATED}")
    assert lines == [*expected, f"gil: {not FREE_THREADED}"]
