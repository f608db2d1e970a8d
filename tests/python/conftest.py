import importlib
import os
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
SHARED = REPO.parent / "shared"


SANITIZED = bool(os.environ.get("KORVEL_SANITIZED"))


def pytest_report_header(config):
    import korvel

    return f"korvel from {korvel.__file__}" + (" (sanitizer build)" if SANITIZED else "")


@pytest.fixture(scope="session")
def probe():
    """The test-only extension built with the C++ tests (see tests/run_all.sh)."""
    where = os.environ.get("KORVEL_PROBE_DIR")
    if not where:
        pytest.skip("KORVEL_PROBE_DIR is not set: build the tests with tests/run_all.sh")
    sys.path.insert(0, where)
    try:
        return importlib.import_module("korvel_probe")
    finally:
        sys.path.remove(where)
