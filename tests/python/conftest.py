import importlib
import os
import subprocess
import sys
import sysconfig
import venv
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
# The one reader of the Markdown pages, shared with the bench scripts, and
# the committed test data (tests/data), verified and unpacked on first use.
sys.path.insert(0, str(REPO / "tools"))
import markdown_blocks  # noqa: E402
import test_data  # noqa: E402  (tools/ is a folder of scripts, not a package)

# A free-threaded build (3.13t and later): no GIL, unless something turns it on.
FREE_THREADED = sysconfig.get_config_var("Py_GIL_DISABLED") == 1

# An interpreter on musl rather than glibc (tests/run_python_suite.sh --on musl).
MUSL = (sysconfig.get_config_var("MULTIARCH") or "").endswith("-musl")

SANITIZED = bool(os.environ.get("KORVEL_SANITIZED"))
# The emulator the tests run under, if any (tests/run_python_suite.sh --on qemu runs them
# on aarch64 under qemu-user), for the few tests that cannot hold there.
EMULATED = os.environ.get("KORVEL_EMULATED", "")
# Under CI a test may not skip for want of something the test command
# should have provided: the probe, a wheel, a third-party library.
IN_CI = os.environ.get("CI") == "true"


def python_block(first_line):
    """The one python block of the pages (README.md, CONTRIBUTING.md,
    docs/*.md) that starts with `first_line`."""
    try:
        return markdown_blocks.python_block(first_line, REPO)
    except LookupError as error:
        raise AssertionError(str(error)) from None


def pytest_report_header(config):
    import korvel

    return f"korvel from {korvel.__file__}" + (" (sanitizer build)" if SANITIZED else "")


# The reason of a test that checks what another machine, build or runtime
# has, and so has nothing to check here (an aarch64 check on x86-64, a limit
# that qemu-user ignores): it is not a test left out for want of something.
DOES_NOT_APPLY = "does not apply here: "


def only_where(condition, why):
    """Runs the test only where `condition` holds; elsewhere it does not apply."""
    return pytest.mark.skipif(not condition, reason=DOES_NOT_APPLY + why)


def pytest_terminal_summary(terminalreporter):
    """Records each skipped test and why in the file that the test command
    prints at its end (KORVEL_NOT_RUN_FILE), one line a reason. Tests that
    do not apply to this machine or build are not recorded. Under xdist
    only the controller records them: it hears of every test, and each
    worker, which runs this hook too, of its own."""
    if hasattr(terminalreporter.config, "workerinput"):
        return
    where = os.environ.get("KORVEL_NOT_RUN_FILE")
    skipped = terminalreporter.stats.get("skipped", [])
    if not where or not skipped:
        return
    by_reason = {}
    for report in skipped:
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
        reason = reason.removeprefix("Skipped: ")
        if reason.startswith(DOES_NOT_APPLY):
            continue
        by_reason.setdefault(reason, []).append(report.nodeid.split("/")[-1])
    version = ".".join(map(str, sys.version_info[:2]))
    with open(where, "a", encoding="utf-8") as out:
        for reason, tests in by_reason.items():
            out.write(f"Python {version}: {', '.join(tests)}: {reason}\n")


def corpus_text(name):
    """The text of the committed word list `name` (say "hr-text-tokens.txt")."""
    return test_data.corpus(name).read_text(encoding="utf-8")


def unavailable(reason):
    """Skips the test, or fails it under CI, where nothing may be missing."""
    if IN_CI:
        pytest.fail(f"{reason} (CI=true: nothing may be missing)")
    pytest.skip(reason)


def require(module_name):
    """Imports a third-party library that a test needs."""
    try:
        return importlib.import_module(module_name)
    except ImportError as error:
        unavailable(f"{module_name} is not installed ({error}): pip install -r requirements/thirdparty.txt")


def fresh_environment(folder):
    """A new virtual environment in folder, without a pip of its own; its
    interpreter. pip_into installs into it with this environment's pip,
    which spares unpacking and compiling a pip for each one (a minute of
    processor apiece under emulation)."""
    venv.create(folder, with_pip=False)
    return folder / "bin" / "python"


def pip_into(python, *arguments, cwd=None):
    """pip, from the environment the tests run in, acting on the
    environment of the interpreter python (pip's --python, pip 22.3 on)."""
    command = [sys.executable, "-m", "pip", "--python", python, "--disable-pip-version-check", *arguments]
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, cwd=cwd)


@pytest.fixture(scope="session")
def probe():
    """The test-only extension built for this interpreter (see tests/run_all.sh)."""
    where = os.environ.get("KORVEL_PROBE_DIR")
    if not where:
        unavailable("KORVEL_PROBE_DIR is not set: build the tests with tests/run_all.sh")
    sys.path.insert(0, where)
    try:
        return importlib.import_module("korvel_probe")
    except ImportError as error:
        unavailable(f"korvel_probe is not built for this interpreter in {where}: {error}")
    finally:
        sys.path.remove(where)
