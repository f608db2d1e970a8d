#!/usr/bin/env bash
# Runs korvel's tests under the sanitizers:
#   asan: the C++ unit tests built with AddressSanitizer,
#         UndefinedBehaviorSanitizer and leak detection (CMake preset asan),
#         then the whole Python test suite (but the packaging tests, which
#         build ordinary wheels, and the third-party recipes) against the
#         extension of that same build, with the ASan runtime preloaded into
#         the interpreter;
#   tsan: the C++ unit tests built with ThreadSanitizer (preset tsan).
# Any report stops the run with a failure. Installs what it needs.
#
#     bash tests/sanitizers.sh [asan|tsan]...     (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

which=("$@")
[ ${#which[@]} -gt 0 ] || which=(asan tsan)

bash tools/install_debian_packages.sh g++ cmake ninja-build libgtest-dev nlohmann-json3-dev xz-utils
# pytest in a venv under build/; the sanitized extension is built for its python.
use_venv build/venv-sanitizers

asan() {
pip_install python3 -r requirements/tests.txt

echo "== ASan + UBSan: C++ unit tests"
bash tests/run_cpp_preset.sh asan "$(command -v python3)"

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
  run_pytest python3 -m "not packaging and not thirdparty"
}

tsan() {
echo "== TSan: C++ unit tests"
bash tests/run_cpp_preset.sh tsan "$(command -v python3)"
}

for sanitizer in "${which[@]}"; do
  case "$sanitizer" in
    asan | tsan) "$sanitizer" ;;
    *) echo "usage: $0 [asan|tsan]..." >&2; exit 2 ;;
  esac
done
