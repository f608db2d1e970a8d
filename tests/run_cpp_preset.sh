#!/usr/bin/env bash
# Configures, builds and runs the C++ unit tests of one CMake preset
# (CMakePresets.json: tests, scalar, asan, tsan), the test-only extension
# built for PYTHON, and fails on any test that skipped: the test data is in
# the repository, so nothing here has a reason to skip.
#
#     bash tests/run_cpp_preset.sh PRESET [PYTHON]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
preset=${1:?usage: $0 PRESET [PYTHON]}
python=${2:-$(oldest_python)}

cmake --preset "$preset" -DPython_EXECUTABLE="$python" >/dev/null
cmake --build --preset "$preset" --parallel
log=build/$preset/ctest.log
ctest --preset "$preset" --progress --parallel "$(nproc)" | tee "$log"
# CTest lists the tests that skipped as "NN - Name (Skipped)".
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
if [ -n "$skipped" ]; then
  echo "C++ tests of preset $preset skipped: $skipped (see $log)" >&2
  exit 1
fi
