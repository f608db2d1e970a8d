"""The order of the test steps is stated once, by their `needs` in
tests/steps.py: no script makes what another step makes (a wheel, an
interpreter, a chroot, the sysroot), and a script run alone without it
names the step to run first."""

import os
import re
import subprocess
import sys

import pytest
from conftest import EMULATED, FREE_THREADED, MUSL, REPO

# The scripts that make what a step makes, and how they are called.
MAKERS = re.compile(
    r"tools/build_wheel_\w+\.sh|tools/build_\w+_python\.sh|testing_chroot\.sh(\s+--debian-13)?\s+make\b"
)


def test_only_the_step_that_makes_a_thing_runs_its_maker():
    # The shell layer and the runner: the scripts that run steps' work (read
    # from the folders, as a copy of the tree without git has them).
    scripts = [path for folder in ("bench", "tests", "tools") for path in (REPO / folder).rglob("*.sh")]
    callers = set()
    for path in [*scripts, REPO / ".ci" / "run", REPO / "tests" / "steps.py"]:
        for line in path.read_text(encoding="utf-8").splitlines():
            if MAKERS.search(line.split("#", 1)[0]):
                callers.add(path.relative_to(REPO).as_posix())
    # steps.py runs every maker as its step; the Debian 13 step builds the
    # wheel of its own root, inside it, as that step's own work.
    assert callers == {"tests/steps.py", "tests/run_debian13.sh"}
    debian13 = (REPO / "tests" / "run_debian13.sh").read_text(encoding="utf-8")
    assert [line.strip() for line in debian13.splitlines() if MAKERS.search(line.split("#", 1)[0])] == [
        "bash tools/build_wheel_abi3.sh"
    ]


@pytest.mark.parametrize(
    ("command", "step"),
    [
        (["tests/run_python_suite.sh", "--on", "musl", "made:musl-python-build", "build/venv-x"], "musl-python-build"),
        (["tests/run_python_suite.sh", "made:python-3.13t-build", "build/venv-x"], "python-3.13t-build"),
        (["tools/build_wheel_free_threaded.sh"], "python-3.13t-build"),
        (["tools/testing_chroot.sh", "dir"], "chroot"),
        (["tests/run_debian13.sh"], "debian-13-root"),
        (["tools/aarch64_sysroot.sh", "path"], "sysroot"),
    ],
)
def test_a_script_without_what_a_step_makes_names_that_step(tmp_path, command, step):
    # An empty cache folder: nothing of any preparation is there.
    environment = {**os.environ, "KORVEL_CACHE": str(tmp_path / "cache"), "CI": ""}
    ran = subprocess.run(["bash", *command], cwd=REPO, env=environment, capture_output=True, text=True, check=False)
    assert ran.returncode != 0
    assert f"run `python3 tests/steps.py --only {step}` first" in ran.stderr
    # And it made nothing of it.
    assert not list((tmp_path / "cache").rglob("*"))


def test_the_wheel_an_interpreter_takes_is_named_with_the_step_that_makes_it(tmp_path):
    step = "wheel-musl" if MUSL else "wheel-3.13t" if FREE_THREADED else "wheel-aarch64" if EMULATED else "wheel"
    environment = {**os.environ, "KORVEL_DIST": str(tmp_path)}
    ran = subprocess.run(
        ["bash", "-c", 'source tools/lib.sh && fresh_wheel_for "$1"', "-", sys.executable],
        cwd=REPO,
        env=environment,
        capture_output=True,
        text=True,
        check=False,
    )
    assert (ran.returncode, ran.stdout) == (1, "")
    assert f"run `python3 tests/steps.py --only {step}` first" in ran.stderr
