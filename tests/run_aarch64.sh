#!/usr/bin/env bash
# The C++ unit tests on aarch64 Linux under user-mode emulation (qemu), on
# an x86-64 host: cross-built (preset aarch64-tests) against the arm64
# sysroot of the sysroot step, and run under qemu by CTest, each binary in
# GoogleTest's shards. The build also makes the probe extension for the
# emulated CPython 3.11, which the Python tests there take
# (tests/run_python_suite.sh --on qemu).
#
#     bash tests/run_aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
use_aarch64_sysroot || exit 1
# The host's CMake and Ninja, from the venv the wheel was built in.
[ -x build/venv-aarch64-wheel/bin/cmake ] || run_first wheel-aarch64 "its build venv (build/venv-aarch64-wheel)" || exit 1
PATH="$PWD/build/venv-aarch64-wheel/bin:$PATH"
export PATH

# The build points at the sysroot it was made with: made with another
# (another cache folder), it starts again.
[ "$(cat build/aarch64-tests/.korvel-sysroot 2>/dev/null)" = "$KORVEL_AARCH64_SYSROOT" ] || rm -rf build/aarch64-tests
cmake --preset aarch64-tests >/dev/null
echo "$KORVEL_AARCH64_SYSROOT" >build/aarch64-tests/.korvel-sysroot
cmake --build --preset aarch64-tests --parallel
ctest --preset aarch64-tests --parallel "$(nproc)" --progress
