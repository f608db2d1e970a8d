#!/usr/bin/env bash
# The Debian 13 step: korvel built and tested as a contributor on Debian 13
# (trixie) builds and tests it, so that a new compiler or a renamed package
# shows here before it reaches one. It runs in the Debian 13 root of
# tools/testing_chroot.sh, as that root's ordinary user (korvel), on a fresh
# copy of the tree's files:
#   1. the C++ unit tests (preset tests: warnings as errors, facts checked),
#      once with the root's g++ (14) and once with its g++-12 (12.4);
#   2. the fuzz targets, built with its clang (19), warnings as errors, and
#      the libFuzzer target run once over the regression inputs;
#   3. the x86-64 stable-ABI wheel, by tools/build_wheel_abi3.sh as on the
#      host, which must come out manylinux_2_17 whatever compiler the root
#      has;
#   4. the Python tests on its python3 (3.13), that wheel installed, and
#      that wheel's corpus stems on it against the reference stems of the
#      host's stable-ABI wheel, by tests/run_python_suite.sh as on the host.
# The root is the one the step debian-13-root made. The rest of the
# arguments go to pytest.
#
#     bash tests/run_debian13.sh [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

# What runs inside the root, as its ordinary user, in the copy of the tree.
if [ "${1:-}" = --inside ]; then
  shift
  for compilers in "g++ gcc" "g++-12 gcc-12"; do
    read -r cxx cc <<<"$compilers"
    echo "== the C++ tests with $("$cxx" --version | head -n 1)"
    rm -rf build/tests
    CXX=$cxx CC=$cc bash tests/run_cpp_preset.sh tests python3
  done

  echo "== the fuzz targets with $(clang++ --version | head -n 1)"
  cmake --preset fuzz -DPython_EXECUTABLE="$(command -v python3)" -DKORVEL_WERROR=ON >/dev/null
  cmake --build --preset fuzz --parallel >/dev/null
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/fuzz/korvel_stem_fuzzer -runs=0 tests/fuzz/regressions 2>&1 | tail -n 3

  echo "== the stable-ABI wheel, with $(g++ --version | head -n 1) as the root's compiler"
  bash tools/build_wheel_abi3.sh

  echo "== the Python tests on $(python3 --version) ($(command -v python3))"
  KORVEL_REFERENCE_STEMS=$HOME/work/reference-stems bash tests/run_python_suite.sh python3 build/venv-debian-13 "$@"
  exit 0
fi

root_tool=(bash tools/testing_chroot.sh --debian-13)
root=$("${root_tool[@]}" dir)

# A fresh copy of the tree's files, and the reference stems, in the user's home.
tree_into_root "$root/home/korvel/work"
"${root_tool[@]}" run chown -R korvel:korvel /home/korvel/work

"${root_tool[@]}" run setpriv --reuid=korvel --regid=korvel --init-groups \
  env HOME=/home/korvel USER=korvel LOGNAME=korvel ${CI:+CI=$CI} \
  bash -c 'cd "$HOME/work/korvel" && exec bash tests/run_debian13.sh --inside "$@"' - "$@"
