#!/usr/bin/env bash
# Runs every test of korvel on this machine: the C++ unit tests (CTest) once,
# then the Python tests (pytest) on every CPython from 3.11 on that
# tools/find_pythons.sh finds, each in a venv of its own under build/, against
# a fresh install of korvel and a probe extension built for it. The README's
# third-party recipes run on the oldest of them. Then the interpreters the
# host lacks (tests/run_newer_pythons.sh: 3.14 and 3.15 in a Debian testing
# chroot, free-threaded 3.13) and the aarch64 build under emulation
# (tests/run_aarch64.sh). Arguments go to every pytest run. It installs the Debian packages the tests need when it can (as root or
# through `sudo -n`), and otherwise stops and prints the line to run as root.
# It ends with one line naming every step or test that did not run here and
# why; with CI=true any of them fails the run instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
private_tmpdir
mkdir -p build
KORVEL_NOT_RUN_FILE=$PWD/build/not-run.txt
export KORVEL_NOT_RUN_FILE
: >"$KORVEL_NOT_RUN_FILE"

echo "== interpreters"
mapfile -t pythons < <(bash tools/find_pythons.sh)
[ ${#pythons[@]} -gt 0 ] || exit 1 # find_pythons.sh has said why

echo "== system packages"
# The compiler and build tools, GoogleTest and the JSON reader of the
# Unicode test, binutils for reading the built library, Java for Spark; and
# for Debian's own interpreters, their headers and venv module.
packages=(g++ cmake ninja-build libgtest-dev nlohmann-json3-dev binutils openjdk-17-jre-headless xz-utils)
for python in "${pythons[@]}"; do
  case "$(readlink -f "$python")" in
    /usr/bin/python3.*) packages+=("python$(python_minor "$python")-dev" "python$(python_minor "$python")-venv") ;;
  esac
done
bash tools/install_debian_packages.sh "${packages[@]}"

if [ ! -d ../shared/corpus ] || [ ! -d ../shared/unicode ]; then
  not_run "the tests over real words and the Unicode data" \
    "../shared (the corpus word lists and the Unicode 16.0.0 data) is not beside the clone" || exit 1
fi

echo "== C++ unit tests"
cmake --preset tests -DPython_EXECUTABLE="${pythons[0]}" >/dev/null
cmake --build --preset tests --parallel
ctest --preset tests --progress | tee build/ctest.log
# CTest lists the tests that skipped as "NN - Name (Skipped)".
while read -r name; do
  not_run "C++ test $name" "skipped (see build/ctest.log)" || exit 1
done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' build/ctest.log)

echo "== the portable wheel"
bash tools/build_wheels.sh >build/build_wheels.log 2>&1 || { cat build/build_wheels.log; exit 1; }
ls dist/

failed=()
for python in "${pythons[@]}"; do
  minor=$(python_minor "$python")
  suite=()
  # The third-party recipes run on the oldest interpreter only.
  [ "$python" = "${pythons[0]}" ] && suite=(--thirdparty)
  bash tests/run_python_suite.sh "${suite[@]}" "$python" "build/venv-$minor" "$@" || failed+=("$minor")
done
# CPython 3.14 and 3.15 in a Debian testing chroot, and free-threaded 3.13.
bash tests/run_newer_pythons.sh "$@" || failed+=("newer Pythons")

if [ ${#failed[@]} -gt 0 ]; then
  echo "Python tests failed on: ${failed[*]}" >&2
  exit 1
fi

# The aarch64 wheel and the C++ tests, under emulation.
bash tests/run_aarch64.sh "$@"

cache=$("build/venv-$(python_minor "${pythons[0]}")/bin/python" -m pip cache dir 2>/dev/null || true)
line="== took $((SECONDS / 60)) min $((SECONDS % 60)) s; build/ holds $(du -sh build | cut -f1)B"
[ -z "$cache" ] || line+=", the pip cache $(du -sh "$cache" | cut -f1)B"
echo "$line"

if [ -s "$KORVEL_NOT_RUN_FILE" ]; then
  echo "Not run here: $(paste -sd';' "$KORVEL_NOT_RUN_FILE" | sed 's/;/; /g')"
  if [ "${CI:-}" = "true" ]; then
    echo "FAILED: with CI=true everything must run" >&2
    exit 1
  fi
else
  echo "Everything ran."
fi
