"""The portable wheels that tools/build_wheels.sh leaves in dist/: each one
that this interpreter and machine can take installs into a fresh virtual
environment, away from the source tree, and stems a word."""

import os
import platform
import re
import subprocess
import sys
import venv
from pathlib import Path

import pytest
from conftest import REPO, unavailable

pytestmark = pytest.mark.packaging

WHEELHOUSE = Path(os.environ.get("KORVEL_WHEELHOUSE", REPO / "dist"))
STEM_CHECK = "import korvel; assert korvel.stem('Najljepsih,') == 'ljepš'; print(korvel.__file__)"
# korvel-<version>-<python tag>-<abi tag>-<platform tags>.whl
WHEEL_NAME = re.compile(r"^korvel-[^-]+-cp3(\d+)-(abi3|cp3\d+)-(.+)\.whl$")


def wheels_for_this_interpreter():
    found = []
    for wheel in sorted(WHEELHOUSE.glob("korvel-*.whl")):
        match = WHEEL_NAME.match(wheel.name)
        if match is None:
            continue
        minor, abi, platforms = int(match.group(1)), match.group(2), match.group(3)
        for_this_python = (abi == "abi3" and sys.version_info[1] >= minor) or abi == f"cp3{sys.version_info[1]}"
        if for_this_python and platforms.endswith(f"_{platform.machine()}"):
            found.append(wheel)
    return found


def test_the_wheels_are_portable_and_for_the_stable_abi():
    # One wheel for each machine: x86-64, and aarch64 where it was
    # cross-built; this machine's among them.
    wheels = sorted(WHEELHOUSE.glob("korvel-*.whl"))
    if not wheels:
        unavailable(f"no wheels in {WHEELHOUSE}: run tools/build_wheels.sh")
    tags = [wheel.name.split("-", 2)[2] for wheel in wheels]
    expected = {
        machine: f"cp311-abi3-manylinux2014_{machine}.manylinux_2_17_{machine}.whl" for machine in ("aarch64", "x86_64")
    }
    assert expected[platform.machine()] in tags
    assert len(tags) == len(set(tags)) and set(tags) <= set(expected.values()), tags


def test_each_wheel_installs_into_a_fresh_venv_and_stems(tmp_path):
    wheels = wheels_for_this_interpreter()
    if not wheels:
        unavailable(f"no wheel for Python {sys.version_info[0]}.{sys.version_info[1]} in {WHEELHOUSE}")
    for wheel in wheels:
        environment = tmp_path / wheel.stem
        venv.create(environment, with_pip=True)
        python = environment / "bin" / "python"
        install = subprocess.run(
            [python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", wheel], capture_output=True, text=True
        )
        assert install.returncode == 0, install.stderr
        # From a folder away from the source tree, so only the wheel's
        # korvel can be imported.
        result = subprocess.run([python, "-c", STEM_CHECK], capture_output=True, text=True, cwd=tmp_path)
        assert result.returncode == 0, result.stderr
        installed = Path(result.stdout.strip())
        assert installed.is_relative_to(environment)
        assert installed.name == "korvel.abi3.so"
