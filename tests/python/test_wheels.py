"""The portable wheels that tools/build_wheels.sh leaves in dist/: the
stable-ABI wheel for CPython 3.11 and every later GIL build (for x86-64
glibc and musl, and for aarch64 glibc where it was cross-built), and the
wheel for free-threaded CPython 3.13 (x86-64 glibc). Each installs, into a
fresh virtual environment away from the source tree, exactly on the
interpreters, machine and C library it is for, and stems a word there."""

import os
import platform
import re
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest
from conftest import FREE_THREADED, MUSL, REPO, fresh_environment, pip_into, unavailable

pytestmark = pytest.mark.packaging

WHEELHOUSE = Path(os.environ.get("KORVEL_WHEELHOUSE", REPO / "dist"))
STEM_CHECK = "import korvel; assert korvel.stem('Najljepsih,') == 'ljepš'; print(korvel.__file__)"
# korvel-<version>-<python tag>-<abi tag>-<platform tags>.whl
WHEEL_NAME = re.compile(r"^korvel-[^-]+-cp3(\d+)-(abi3|cp3\d+t?)-(.+)\.whl$")
# The python and ABI tags of every wheel that tools/build_wheels.sh makes.
BUILT = {"cp311-abi3": "the stable-ABI wheel", "cp313-cp313t": "the free-threaded wheel"}


def takes(wheel):
    """Whether this interpreter can install the wheel: one for this machine
    and C library, and then a GIL build takes the stable-ABI wheel of its
    own or an earlier version, a free-threaded build only the wheel of its
    own version and build."""
    minor, abi, platforms = WHEEL_NAME.match(wheel.name).group(1, 2, 3)
    if not platforms.endswith(f"_{platform.machine()}") or platforms.startswith("musllinux") != MUSL:
        return False
    own = f"cp3{sys.version_info[1]}{'t' if FREE_THREADED else ''}"
    if abi == "abi3":
        return not FREE_THREADED and sys.version_info[1] >= int(minor)
    return abi == own


def korvel_wheels():
    """The wheels in dist/ for this machine; pip cannot even be asked about
    another machine's."""
    wheels = [
        wheel
        for wheel in sorted(WHEELHOUSE.glob("korvel-*.whl"))
        if WHEEL_NAME.match(wheel.name) and wheel.name.endswith(f"_{platform.machine()}.whl")
    ]
    if not wheels:
        unavailable(f"no wheels for {platform.machine()} in {WHEELHOUSE}: run tools/build_wheels.sh")
    return wheels


# The wheels each wheel step of tests/steps.py makes: its machine, C library
# and tags.
BUILT_BY = {
    "wheel": ("x86_64", "glibc", "cp311-abi3"),
    "wheel-3.13t": ("x86_64", "glibc", "cp313-cp313t"),
    "wheel-musl": ("x86_64", "musl", "cp311-abi3"),
    "wheel-aarch64": ("aarch64", "glibc", "cp311-abi3"),
}


def platform_tags(machine, libc):
    """The platform tags that auditwheel gives a wheel for the machine and C
    library: manylinux_2_17 (with its older name) for glibc, musllinux_1_2
    for musl."""
    if libc == "musl":
        return f"musllinux_1_2_{machine}"
    return f"manylinux2014_{machine}.manylinux_2_17_{machine}"


def test_the_wheel_is_portable_and_for_the_stable_abi():
    tags = {}
    for wheel in sorted(WHEELHOUSE.glob("korvel-*.whl")):
        python, abi, platforms = wheel.name.removesuffix(".whl").split("-")[2:]
        tags.setdefault(platforms, set()).add(f"{python}-{abi}")
    machine = platform.machine()
    if "cp311-abi3" not in tags.get(platform_tags(machine, "musl" if MUSL else "glibc"), set()):
        unavailable(f"no stable-ABI wheel for {machine} in {WHEELHOUSE}: run tools/build_wheels.sh")
    # Every wheel is manylinux_2_17 or musllinux_1_2 for a machine and C
    # library it is built for. A run of tests/steps.py says which of its
    # wheel steps have passed so far, and then dist/ holds exactly their
    # wheels; elsewhere (the wheels copied for another run, say) it holds no
    # other.
    expected = {}
    steps = os.environ.get("KORVEL_WHEEL_STEPS")
    for step, (name, libc, tag) in BUILT_BY.items():
        if steps is None or step in steps.split():
            expected.setdefault(platform_tags(name, libc), set()).add(tag)
    if steps is None:
        assert all(tags[platforms] <= expected.get(platforms, set()) for platforms in tags), tags
    else:
        assert tags == expected, tags


def test_each_wheel_installs_where_it_is_for_and_stems(tmp_path):
    wheels = korvel_wheels()
    if not any(takes(wheel) for wheel in wheels):
        unavailable(f"no wheel for this Python ({sysconfig.get_config_var('EXT_SUFFIX')}) in {WHEELHOUSE}")
    for wheel in wheels:
        environment = tmp_path / wheel.stem
        python = fresh_environment(environment)
        install = pip_into(python, "install", "-q", "--no-index", "--no-deps", wheel)
        if not takes(wheel):
            # Offered to the wrong build, pip refuses it rather than install
            # an extension that would not load.
            assert install.returncode != 0
            assert "is not a supported wheel on this platform" in install.stderr
            continue
        assert install.returncode == 0, install.stderr
        # From a folder away from the source tree, so only the wheel's
        # korvel can be imported.
        result = subprocess.run([python, "-c", STEM_CHECK], capture_output=True, text=True, cwd=tmp_path)
        assert result.returncode == 0, result.stderr
        installed = Path(result.stdout.strip())
        assert installed.is_relative_to(environment)
        abi = WHEEL_NAME.match(wheel.name).group(2)
        assert installed.name == (
            "korvel.abi3.so" if abi == "abi3" else f"korvel{sysconfig.get_config_var('EXT_SUFFIX')}"
        )
