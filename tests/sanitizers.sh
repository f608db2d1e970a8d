#!/usr/bin/env bash
# Runs korvel's tests under the sanitizers:
#   1. the C++ unit tests built with AddressSanitizer, UndefinedBehaviorSanitizer
#      and leak detection (CMake preset asan);
#   2. the whole Python test suite (but the packaging tests, which build
#      ordinary wheels, and the third-party recipes) against the extension
#      of that same build, with the ASan runtime preloaded into the
#      interpreter;
#   3. the C++ unit tests built with ThreadSanitizer (preset tsan).
# Any report stops the run with a failure. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

bash tools/install_debian_packages.sh g++ cmake ninja-build libgtest-dev nlohmann-json3-dev xz-utils
# pytest in a venv under build/; the sanitized extension is built for its python.
use_venv build/venv-sanitizers
pip_install python3 -r tests/requirements.txt

echo "== ASan + UBSan: C++ unit tests"
cmake --preset asan -DPython_EXECUTABLE="$(command -v python3)" >/dev/null
cmake --build --preset asan --parallel
ctest --preset asan --progress

echo "== ASan + UBSan: Python tests against the sanitized extension"
# The interpreter is not built with ASan, so its runtime is preloaded, and
# the C++ runtime with it (ASan must find __cxa_throw when it starts, and a
# C program does not load libstdc++ itself); the interpreter's own
# allocator is bypassed so that ASan sees every block,
# and leak detection is left to the C++ tests (CPython keeps much alive at
# exit on purpose).
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libstdc++.so.6)" \
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
PYTHONMALLOC=malloc \
PYTHONPATH="$PWD/build/asan" \
KORVEL_SANITIZED=1 \
KORVEL_PROBE_DIR="$PWD/build/asan/tests/probe" \
  python3 -m pytest -q -p no:cacheprovider -m "not packaging and not thirdparty" tests/python

echo "== TSan: C++ unit tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel
ctest --preset tsan --progress
