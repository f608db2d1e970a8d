#!/usr/bin/env bash
# Tests korvel on aarch64 Linux under user-mode emulation (qemu), on an
# x86-64 host, in the arm64 sysroot of tools/aarch64_sysroot.sh:
#   1. the C++ unit tests, cross-built, each run under qemu by CTest;
#   2. the Python tests, the third-party recipes included, on the emulated
#      CPython 3.11, in a venv under build/ with the aarch64 wheel from
#      dist/ installed (tools/build_wheel_aarch64.sh makes it if missing);
#   3. the stems of every word list of ../shared/corpus, in both modes,
#      from that wheel and from the x86-64 one, which must be equal.
# Tests that cannot hold under emulation are skipped there, each saying
# why (KORVEL_EMULATED in tests/python). Arguments go to pytest.
# Without the cross compiler or qemu it installs them as root; where it
# cannot, the run is recorded as not run (and fails under CI=true).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

if ! bash tools/aarch64_sysroot.sh host-tools; then
  not_run "the aarch64 tests under emulation" "no cross compiler or qemu (see above)" || exit 1
  exit 0
fi
KORVEL_AARCH64_SYSROOT=$(bash tools/aarch64_sysroot.sh path)
export KORVEL_AARCH64_SYSROOT
emulated_python=$KORVEL_AARCH64_SYSROOT/usr/bin/python3.11
toolchain=$PWD/tools/aarch64-toolchain.cmake
host311=$(oldest_python) || exit 1

# A wheel in dist/ for MACHINE, unless the sources have changed since.
fresh_wheel() {
  local wheel
  wheel=$(ls dist/korvel-*-cp311-abi3-manylinux2014_"$1".*.whl 2>/dev/null) || return 0
  [ -z "$(find src CMakeLists.txt pyproject.toml -newer "$wheel" -print -quit)" ] && echo "$wheel"
  return 0
}
# The seconds each step took, at the start of the next.
step() {
  [ -n "${step_name:-}" ] && echo "   ($step_name: $((SECONDS - step_start)) s)"
  step_name=$1
  step_start=$SECONDS
  [ -n "$step_name" ] && echo "== aarch64 (emulated): $step_name"
  return 0
}

# The test build and the venv point at the sysroot they were made with:
# made with another (another cache folder), they start again.
for dir in build/aarch64-tests build/venv-aarch64; do
  [ "$(cat "$dir/.korvel-sysroot" 2>/dev/null)" = "$KORVEL_AARCH64_SYSROOT" ] || rm -rf "$dir"
done

wheel=$(fresh_wheel aarch64)
if [ -z "$wheel" ]; then
  bash tools/build_wheel_aarch64.sh >build/build_wheel_aarch64.log 2>&1 || { cat build/build_wheel_aarch64.log; exit 1; }
  wheel=$(fresh_wheel aarch64)
fi
# The host's CMake and Ninja, from the venv the wheel was built in, for
# the C++ build and for the tests that build korvel from source.
PATH="$PWD/build/venv-aarch64-wheel/bin:$PATH"
export PATH

step "C++ unit tests"
cmake -S . -B build/aarch64-tests -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_TESTS=ON -DKORVEL_PYTHON_MODULE=OFF -DKORVEL_WERROR=ON -DKORVEL_CHECK_FACTS=ON >/dev/null
echo "$KORVEL_AARCH64_SYSROOT" >build/aarch64-tests/.korvel-sysroot
cmake --build build/aarch64-tests --parallel
ctest --test-dir build/aarch64-tests --output-on-failure --parallel "$(nproc)" --progress

step "the Python tests against $wheel"
# The test requirements as aarch64 wheels, resolved by the host's pip for
# the sysroot's platform (far faster than pip under emulation), then
# installed by the emulated pip from that folder alone. PySpark comes only
# as source, pure Python: the host builds its wheel first.
requirements=(tests/requirements.txt tests/requirements-thirdparty.txt)
stamp=$(cat "${requirements[@]}" | sha256sum | cut -c1-16)
venv=build/venv-aarch64
if [ "$(cat "$venv/.korvel-requirements" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$venv" build/aarch64-wheelhouse
  host_pip=(build/venv-aarch64-wheel/bin/python -m pip)
  glibc_minor=$("$emulated_python" -c 'import platform; print(platform.libc_ver()[1].split(".")[1])')
  "${host_pip[@]}" wheel -q --no-deps -w build/aarch64-wheelhouse "$(grep -i '^pyspark==' tests/requirements-thirdparty.txt)"
  # pip takes a platform tag as it is: name every glibc the sysroot's can stand in for.
  platforms=()
  for ((minor = 17; minor <= glibc_minor; minor++)); do
    platforms+=(--platform "manylinux_2_${minor}_aarch64")
  done
  "${host_pip[@]}" download -q --only-binary=:all: "${platforms[@]}" --platform manylinux2014_aarch64 \
    --python-version 3.11 --implementation cp --abi cp311 --abi abi3 --abi none \
    --find-links build/aarch64-wheelhouse -d build/aarch64-wheelhouse "${requirements[@]/#/-r}"
  make_venv "$emulated_python" "$venv" >/dev/null
  echo "$KORVEL_AARCH64_SYSROOT" >"$venv/.korvel-sysroot"
  "$venv/bin/python" -m pip install -q --no-compile --no-index --find-links build/aarch64-wheelhouse \
    "${requirements[@]/#/-r}"
  # Bytecode written natively: any CPython 3.11 writes the same files.
  if [ "$(python_minor "$host311")" = 3.11 ]; then
    "$host311" -m compileall -q -j0 "$venv/lib/python3.11/site-packages" >/dev/null || true
  fi
  echo "$stamp" >"$venv/.korvel-requirements"
  rm -rf build/aarch64-wheelhouse  # pip's cache keeps what it downloaded
  echo "   (the test requirements installed: $((SECONDS - step_start)) s)"
fi
"$venv/bin/python" -m pip install -q --no-index --no-deps --force-reinstall "$wheel"
# KORVEL_EMULATED names the emulator for the tests that cannot hold under
# it; the tests that build korvel from source cross-build it.
KORVEL_EMULATED=qemu-user \
SKBUILD_CMAKE_TOOLCHAIN_FILE=$toolchain \
KORVEL_PROBE_DIR=$PWD/build/aarch64-tests/tests/probe \
KORVEL_WHEELHOUSE=$PWD/dist \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider tests/python "$@"

step "the corpus stems against the x86-64 wheel's"
x86_wheel=$(fresh_wheel x86_64)
rm -rf build/aarch64-stems
mkdir -p build/aarch64-stems
if [ -n "$x86_wheel" ]; then
  "$host311" -m zipfile -e "$x86_wheel" build/aarch64-stems/x86_64-korvel
else
  echo "(no x86-64 wheel in dist/ as new as the sources: the x86-64 side is built from the tree)"
  "$host311" -m pip install -q --root-user-action=ignore --no-deps --target build/aarch64-stems/x86_64-korvel .
fi
"$host311" tools/stem_word_lists.py --korvel build/aarch64-stems/x86_64-korvel build/aarch64-stems/x86_64 >/dev/null
"$venv/bin/python" tools/stem_word_lists.py build/aarch64-stems/aarch64 >/dev/null
if diff -rq build/aarch64-stems/x86_64 build/aarch64-stems/aarch64; then
  echo "stems: aarch64 identical to x86-64 ($(ls build/aarch64-stems/aarch64 | wc -l) lists and modes," \
    "$(cat build/aarch64-stems/aarch64/* | wc -l) stems)"
else
  echo "stems: aarch64 differs from x86-64" >&2
  exit 1
fi
step ""
