"""The test runner's scheduling (tests/steps.py): steps run side by side
only where they share nothing, a step that reads dist/ sees it as it was
when the step started, and a failure stops what needs it and shows its log.
Each step here is a short Python process that records when it ran."""

import importlib.util
import os
import subprocess
import sys
from pathlib import Path

import pytest
from conftest import EMULATED, REPO, only_where, require

# The runner runs on the host only. Under qemu-user, where the scheduler's
# threads start processes at once, a child forked while another thread
# runs can hang before it starts its command (seen once in a 2-core run).
pytestmark = only_where(not EMULATED, "the runner runs on the host; qemu-user can hang a child forked beside threads")


@pytest.fixture
def steps(tmp_path, monkeypatch):
    found = importlib.util.spec_from_file_location("korvel_steps", REPO / "tests" / "steps.py")
    module = importlib.util.module_from_spec(found)
    monkeypatch.setitem(sys.modules, "korvel_steps", module)  # dataclasses look their module up there
    found.loader.exec_module(module)
    # Its folders in the test's own, so that nothing of a real run is touched.
    monkeypatch.setattr(module, "ROOT", tmp_path)
    monkeypatch.setattr(module, "BUILD", tmp_path / "build")
    monkeypatch.setattr(module, "LOGS", tmp_path / "build" / "logs")
    monkeypatch.setattr(module, "NOT_RUN_FILE", tmp_path / "build" / "not-run.txt")
    (tmp_path / "build").mkdir()
    (tmp_path / "dist").mkdir()
    return module


def timed(name, folder, seconds=0.5, waits_for=(), then=""):
    """A command that sleeps, waits (a minute at most) until the steps named
    in waits_for have ended, runs `then` (Python), and writes when it started
    and ended to folder/name. Waiting for another step's end proves that the
    two ran at once, however slowly their processes start."""
    code = (
        "import os, pathlib, time\n"
        "start = time.monotonic()\n"
        f"time.sleep({seconds})\n"
        f"for other in {list(waits_for)!r}:\n"
        f"    while not pathlib.Path({str(folder)!r}, other).exists() and time.monotonic() < start + 60:\n"
        "        time.sleep(0.05)\n"
        f"{then}\n"
        f"pathlib.Path({str(folder)!r}, {name!r}).write_text(f'{{start}} {{time.monotonic()}}')\n"
    )
    return [sys.executable, "-c", code]


def interval(folder, name):
    start, end = map(float, (Path(folder) / name).read_text().split())
    return start, end


def overlap(folder, first, second):
    (a, b), (c, d) = interval(folder, first), interval(folder, second)
    return a < d and c < b


def run(steps, listed, jobs=2):
    runner = steps.Runner(listed, {}, jobs)
    runner.run()
    return {name: outcome.status for name, outcome in runner.outcomes.items()}


def test_steps_that_write_one_resource_never_overlap_and_the_others_do(steps, tmp_path):
    Step = steps.Step
    listed = [
        Step("first", "full", "", timed("first", tmp_path), writes=("build/venv",)),
        Step("second", "full", "", timed("second", tmp_path), writes=("build/venv",)),
        Step("free", "full", "", timed("free", tmp_path, seconds=0, waits_for=("first", "second"))),
    ]
    assert set(run(steps, listed).values()) == {"passed"}
    assert not overlap(tmp_path, "first", "second")
    # It started beside the first and ended after the second.
    assert interval(tmp_path, "free")[1] > interval(tmp_path, "second")[1]


def test_fuzzing_has_the_machine_to_itself(steps, tmp_path):
    Step = steps.Step
    listed = [
        Step("before", "full", "", timed("before", tmp_path)),
        Step("alone", "full", "", timed("alone", tmp_path), writes=(steps.MACHINE,)),
        Step("after", "full", "", timed("after", tmp_path, waits_for=("later",))),
        Step("later", "full", "", timed("later", tmp_path)),
    ]
    assert set(run(steps, listed).values()) == {"passed"}
    assert not any(overlap(tmp_path, "alone", other) for other in ("before", "after", "later"))
    assert interval(tmp_path, "after")[1] > interval(tmp_path, "later")[1]  # the two after it ran at once


def test_a_step_that_takes_the_machine_holds_back_no_step_listed_after_it(steps, tmp_path):
    # Listed between them, it would keep "short" waiting until "long" ended.
    Step = steps.Step
    listed = [
        Step("long", "full", "", timed("long", tmp_path, waits_for=("short",))),
        Step("alone", "full", "", timed("alone", tmp_path), writes=(steps.MACHINE,)),
        Step("short", "full", "", timed("short", tmp_path)),
    ]
    assert set(run(steps, listed).values()) == {"passed"}
    assert interval(tmp_path, "long")[1] > interval(tmp_path, "short")[1]
    assert interval(tmp_path, "alone")[0] > interval(tmp_path, "long")[1]


def test_a_step_that_reads_dist_keeps_what_it_held_when_it_started(steps, tmp_path):
    # The reader starts first and takes its copy; the writer may then start
    # beside it and add a wheel, which the reader must not see.
    Step = steps.Step
    (tmp_path / "dist" / "korvel-old.whl").write_text("old")
    seen = tmp_path / "seen"
    look = f"open({str(seen)!r}, 'w').write(' '.join(sorted(os.listdir(os.environ['KORVEL_DIST']))))"
    add = f"open({str(tmp_path / 'dist' / 'korvel-new.whl')!r}, 'w')"
    listed = [
        Step("reader", "full", "", timed("reader", tmp_path, 0, ("writer",), then=look), reads=(steps.DIST,)),
        Step("writer", "full", "", timed("writer", tmp_path, then=add), writes=(steps.DIST,)),
    ]
    assert set(run(steps, listed).values()) == {"passed"}
    assert interval(tmp_path, "reader")[1] > interval(tmp_path, "writer")[1]
    assert seen.read_text() == "korvel-old.whl"
    assert sorted(path.name for path in (tmp_path / "dist").iterdir()) == ["korvel-new.whl", "korvel-old.whl"]


def test_a_failed_step_blocks_what_needs_it_and_shows_its_whole_log(steps, tmp_path, capsys):
    Step = steps.Step
    failing = [sys.executable, "-c", "print('the first line'); print('the reason'); raise SystemExit(3)"]
    listed = [
        Step("failing", "full", "", failing),
        Step("needs-it", "full", "", timed("needs-it", tmp_path), needs=("failing",)),
        Step("other", "full", "", timed("other", tmp_path)),
    ]
    assert run(steps, listed) == {"failing": "failed", "needs-it": "blocked", "other": "passed"}
    assert not (tmp_path / "needs-it").exists()
    shown = capsys.readouterr().out
    assert "the first line\nthe reason" in shown


def test_a_step_waiting_for_a_preparation_holds_no_place(steps, tmp_path):
    # Two steps wait for the slow preparation; were they to hold both
    # places, the step that is ready would run only after it.
    Step = steps.Step
    listed = [
        Step("preparation", "full", "", timed("preparation", tmp_path, 0, ("ready",)), background=True),
        Step("waits", "full", "", timed("waits", tmp_path, seconds=0.1), needs=("preparation",)),
        Step("waits-too", "full", "", timed("waits-too", tmp_path, seconds=0.1), needs=("preparation",)),
        Step("ready", "full", "", timed("ready", tmp_path, seconds=0.1)),
    ]
    assert set(run(steps, listed).values()) == {"passed"}
    # The preparation ends only once the ready step has run.
    assert interval(tmp_path, "ready")[1] < interval(tmp_path, "preparation")[1]
    for waiting in ("waits", "waits-too"):
        assert interval(tmp_path, "preparation")[1] <= interval(tmp_path, waiting)[0]


# The hook of tests/python/conftest.py that records the skipped tests, in a
# run of its own over one test that skips and one that does not apply.
RECORDING_CONFTEST = f"""
import importlib.util
import sys
found = importlib.util.spec_from_file_location("korvel_conftest", {str(REPO / "tests" / "python" / "conftest.py")!r})
module = sys.modules["korvel_conftest"] = importlib.util.module_from_spec(found)
found.loader.exec_module(module)
pytest_terminal_summary = module.pytest_terminal_summary
"""
SKIPPING_TESTS = """
import pytest
from korvel_conftest import DOES_NOT_APPLY

def test_wants_a_tool():
    pytest.skip("no tool here")

def test_elsewhere():
    pytest.skip(DOES_NOT_APPLY + "another machine")

def test_runs():
    pass
"""


@pytest.mark.parametrize("workers", [[], ["-p", "xdist", "-n", "2"]], ids=["serial", "xdist"])
def test_each_skipped_test_is_recorded_once(tmp_path, workers):
    # Under xdist the hook runs in the controller and in every worker; only
    # the controller, which sees every test, records them.
    if workers:
        require("xdist")
    (tmp_path / "conftest.py").write_text(RECORDING_CONFTEST, encoding="utf-8")
    (tmp_path / "test_skipping.py").write_text(SKIPPING_TESTS, encoding="utf-8")
    not_run = tmp_path / "not-run.txt"
    env = {**os.environ, "KORVEL_NOT_RUN_FILE": str(not_run)}
    command = [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", str(tmp_path), *workers]
    done = subprocess.run([*command, str(tmp_path)], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    version = ".".join(map(str, sys.version_info[:2]))
    recorded = not_run.read_text(encoding="utf-8")
    assert recorded == f"Python {version}: test_skipping.py::test_wants_a_tool: no tool here\n"
