#!/usr/bin/env bash
# Tests korvel on aarch64 Linux under user-mode emulation (qemu), on an
# x86-64 host, in the arm64 sysroot of tools/aarch64_sysroot.sh:
#   cpp     the C++ unit tests, cross-built (preset aarch64-tests), run
#           under qemu by CTest, each binary in GoogleTest's shards;
#   python  the Python tests, the third-party recipes included, on the
#           emulated CPython 3.11, in a venv under build/ with the aarch64
#           wheel from dist/ installed (tools/build_wheel_aarch64.sh makes it
#           if missing); the rest of the arguments go to pytest;
#   stems   the stems of every corpus list, in both modes, from that wheel,
#           which must equal the reference stems of the x86-64 wheel.
# Tests that cannot hold under emulation are skipped there, each saying
# why (KORVEL_EMULATED in tests/python). Without the cross compiler or qemu
# it installs them as root; where it cannot, the run is recorded as not run
# (and fails under CI=true).
#
#     bash tests/run_aarch64.sh cpp|python|stems [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
part=${1:-}
shift || true
case "$part" in cpp | python | stems) ;; *) echo "usage: $0 cpp|python|stems [PYTEST_ARGS...]" >&2; exit 2 ;; esac

if ! bash tools/aarch64_sysroot.sh host-tools; then
  not_run "the aarch64 tests under emulation ($part)" "no cross compiler or qemu (see above)" || exit 1
  exit 0
fi
KORVEL_AARCH64_SYSROOT=$(bash tools/aarch64_sysroot.sh path)
export KORVEL_AARCH64_SYSROOT
emulated_python=$KORVEL_AARCH64_SYSROOT/usr/bin/python3.11
toolchain=$PWD/tools/aarch64-toolchain.cmake

# The aarch64 wheel in dist/, made first unless it is as new as the sources.
wheel=$(fresh_wheel_for "$emulated_python")
if [ -z "$wheel" ]; then
  bash tools/build_wheel_aarch64.sh >build/build_wheel_aarch64.log 2>&1 || { cat build/build_wheel_aarch64.log; exit 1; }
  wheel=$(fresh_wheel_for "$emulated_python")
fi
# The host's CMake and Ninja, from the venv the wheel was built in, for
# the C++ build and for the tests that build korvel from source.
PATH="$PWD/build/venv-aarch64-wheel/bin:$PATH"
export PATH

run_cpp() {
  # The build points at the sysroot it was made with: made with another
  # (another cache folder), it starts again.
  [ "$(cat build/aarch64-tests/.korvel-sysroot 2>/dev/null)" = "$KORVEL_AARCH64_SYSROOT" ] || rm -rf build/aarch64-tests
  cmake --preset aarch64-tests >/dev/null
  echo "$KORVEL_AARCH64_SYSROOT" >build/aarch64-tests/.korvel-sysroot
  cmake --build --preset aarch64-tests --parallel
  ctest --preset aarch64-tests --parallel "$(nproc)" --progress
}

run_python() {
  # The test requirements as aarch64 wheels, installed into the venv by the
  # host's pip for the sysroot's platform: pip under emulation is many times
  # slower, and installs the same files. PySpark comes only as source, pure
  # Python: the host builds its wheel first.
  local requirements=(requirements/tests.txt requirements/thirdparty.txt) venv=build/venv-aarch64 stamp start=$SECONDS
  stamp=$(cat "${requirements[@]}" <(echo "$KORVEL_AARCH64_SYSROOT") | sha256sum | cut -c1-16)
  if [ "$(cat "$venv/.korvel-requirements" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$venv" build/aarch64-wheelhouse
    local host_pip=(build/venv-aarch64-wheel/bin/python -m pip) glibc_minor platforms=() minor site
    glibc_minor=$("$emulated_python" -c 'import platform; print(platform.libc_ver()[1].split(".")[1])')
    "${host_pip[@]}" wheel -q --no-deps -w build/aarch64-wheelhouse "$(grep -i '^pyspark==' requirements/thirdparty.txt)"
    # pip takes a platform tag as it is: name every glibc the sysroot's can stand in for.
    for ((minor = 17; minor <= glibc_minor; minor++)); do
      platforms+=(--platform "manylinux_2_${minor}_aarch64")
    done
    # The venv without pip: the host's pip fills it; the tests that need pip
    # make venvs of their own.
    "$emulated_python" -m venv --without-pip "$venv"
    site=$venv/lib/python3.11/site-packages
    "${host_pip[@]}" install -q --disable-pip-version-check --no-compile --only-binary=:all: "${platforms[@]}" \
      --platform manylinux2014_aarch64 --python-version 3.11 --implementation cp --abi cp311 --abi abi3 --abi none \
      --find-links build/aarch64-wheelhouse --target "$site" "${requirements[@]/#/-r}"
    # Bytecode written natively: any CPython 3.11 writes the same files.
    local host311
    host311=$(oldest_python)
    if [ "$(python_minor "$host311")" = 3.11 ]; then
      "$host311" -m compileall -q -j0 "$site" >/dev/null || true
    fi
    rm -rf build/aarch64-wheelhouse # pip's cache keeps what it downloaded
    echo "$stamp" >"$venv/.korvel-requirements"
    echo "   (the test requirements installed: $((SECONDS - start)) s)"
  fi
  rm -rf "$venv"/lib/python3.11/site-packages/korvel*
  build/venv-aarch64-wheel/bin/python -m pip install -q --disable-pip-version-check --no-deps --no-compile \
    --platform manylinux2014_aarch64 --python-version 3.11 --implementation cp --abi abi3 --only-binary=:all: \
    --target "$venv/lib/python3.11/site-packages" "$wheel"
  # KORVEL_EMULATED names the emulator for the tests that cannot hold under
  # it; the tests that build korvel from source cross-build it.
  KORVEL_EMULATED=qemu-user \
    SKBUILD_CMAKE_TOOLCHAIN_FILE=$toolchain \
    KORVEL_PROBE_DIR=$PWD/build/aarch64-tests/tests/probe \
    KORVEL_WHEELHOUSE=$KORVEL_DIST \
    run_pytest "$venv/bin/python" "$@"
}

run_stems() {
  wheel_stems "$wheel" "$emulated_python" build/stems/aarch64
  compare_stem_folders "$(reference_stems)" build/stems/aarch64 aarch64
}

"run_$part" "$@"
