#!/usr/bin/env bash
# Tests korvel's musllinux wheel on musl, on an x86-64 glibc host, with the
# musl CPython 3.11 of tools/build_musl_python.sh (Debian's musl 1.2.3):
#   1. the wheel's own checks (below);
#   2. the Python tests, but for the third-party recipes (their engines and
#      libraries have no wheels a minimal musl CPython could install), in a
#      venv with the musl wheel from dist/ installed and the probe built
#      for that interpreter with zig's C++;
#   3. the stems of every corpus word list, in both modes, from that wheel,
#      which must equal the reference stems of the x86-64 glibc wheel.
# The musl wheel is built first (tools/build_wheel_musl.sh) when dist/ has
# none as new as the sources; the glibc stable-ABI wheel must be in dist/
# (tools/build_wheel_abi3.sh). Arguments go to pytest.
#
#     bash tests/run_musl.sh [PYTEST_ARGS...]
#     bash tests/run_musl.sh --check-wheel WHEEL MUSL_DIR
#
# --check-wheel (run by tools/build_wheel_musl.sh) checks a musllinux wheel
# against the musl unpacked in MUSL_DIR: nothing copied into the wheel, the
# extension's NEEDED list musl's libc alone, and every libc symbol it leaves
# undefined defined by that musl.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

LIBC=libc.musl-x86_64.so.1

check_wheel() {
  local wheel=$1 musl=$2 work names extension needed
  work=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" RETURN
  names=$(python3 -m zipfile -l "$wheel" | awk 'NR > 1 { print $1 }')
  if grep -q '\.libs/' <<<"$names"; then
    echo "musl wheel: auditwheel copied libraries into $wheel:" $(grep '\.libs/' <<<"$names") >&2
    return 1
  fi
  [ "$(grep -c '\.so' <<<"$names")" = 1 ] || { echo "musl wheel: not one extension in $wheel: $names" >&2; return 1; }
  python3 -m zipfile -e "$wheel" "$work"
  extension=$(find "$work" -name '*.so')
  needed=$(readelf -d "$extension" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  if [ "$needed" != "$LIBC " ]; then
    echo "musl wheel: $(basename "$extension") needs ${needed:-nothing}, not $LIBC alone" >&2
    return 1
  fi
  # Undefined symbols (strong and weak) but the interpreter's (Py*, _Py*)
  # against the ones musl's libc.so defines. A weak one may be missing (it is then null, and the code that
  # uses it checks); a strong one may not.
  readelf --dyn-syms -W "$musl/lib/x86_64-linux-musl/libc.so" |
    awk '$7 != "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' | sort -u >"$work/musl.defined"
  readelf --dyn-syms -W "$extension" | awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $5, $8 }' |
    grep -Ev ' _?Py' | sort -u -k2 >"$work/undefined"
  local missing weak_missing
  missing=$(awk '$1 != "WEAK" { print $2 }' "$work/undefined" | comm -23 - "$work/musl.defined")
  weak_missing=$(awk '$1 == "WEAK" { print $2 }' "$work/undefined" | comm -23 - "$work/musl.defined")
  if [ -n "$missing" ]; then
    echo "musl wheel: $(basename "$extension") needs symbols that $musl's libc lacks:" $missing >&2
    return 1
  fi
  echo "musl wheel: $(basename "$wheel"): nothing copied in, NEEDED $LIBC alone," \
    "$(wc -l <"$work/undefined") undefined symbols, all in the libc of musl ${musl##*/root-}" \
    "${weak_missing:+(weak, absent and so null: $(echo $weak_missing))}"
}

if [ "${1:-}" = "--check-wheel" ]; then
  [ $# = 3 ] || { echo "usage: $0 --check-wheel WHEEL MUSL_DIR" >&2; exit 2; }
  check_wheel "$2" "$3"
  exit
fi

status=0
python=$(bash tools/build_musl_python.sh) || status=$?
if [ "$status" = 2 ]; then
  not_run "the tests on musl" "no musl CPython could be made here (see above)" || exit 1
  exit 0
fi
[ "$status" = 0 ] || exit 1
musl=$(bash tools/build_musl_python.sh --musl)
reference=$(reference_stems) # fails at once without the glibc wheel

echo "== the musllinux wheel"
wheel=$(fresh_wheel_for "$python")
toolchain=$PWD/build/musl-toolchain/toolchain.cmake
if [ -z "$wheel" ] || [ ! -f "$toolchain" ]; then
  bash tools/build_wheel_musl.sh >build/build_wheel_musl.log 2>&1 || { cat build/build_wheel_musl.log; exit 1; }
  wheel=$(fresh_wheel_for "$python")
fi
check_wheel "$wheel" "$musl"
# The host's CMake and Ninja, and the zig wrappers' build venv, for the
# probe and for the tests that build korvel from source.
PATH="$PWD/build/venv-musl-wheel/bin:$PATH"
export PATH

# The test requirements, and the build backend for the tests that build
# korvel from source, as musllinux wheels that the host's pip resolves (the
# musl CPython has no ssl to reach the index), installed by the musl pip
# from that folder alone. The source builds use the host's CMake and Ninja
# (scikit-build-core takes them from PATH) and zig's C++.
venv=build/venv-musl
wheelhouse=build/musl-wheelhouse
backend=$(grep '^scikit-build-core==' requirements/wheels.txt)
stamp=$( (cat requirements/tests.txt; echo "$backend $python") | sha256sum | cut -c1-16)
if [ "$(cat "$venv/.korvel-requirements" 2>/dev/null)" != "$stamp" ]; then
  start=$SECONDS
  rm -rf "$venv" "$wheelhouse"
  build/venv-musl-wheel/bin/python -m pip download -q --disable-pip-version-check --only-binary=:all: \
    --platform musllinux_1_2_x86_64 --platform musllinux_1_1_x86_64 \
    --python-version 3.11 --implementation cp --abi cp311 --abi abi3 --abi none \
    -d "$wheelhouse" -r requirements/tests.txt "$backend"
  run=$(make_venv "$python" "$venv")
  pip_install "$run" --no-index --find-links "$wheelhouse" -r requirements/tests.txt
  echo "$stamp" >"$venv/.korvel-requirements"
  echo "   (the test requirements installed: $((SECONDS - start)) s)"
fi
run=$(make_venv "$python" "$venv")
pip_install "$run" --no-index --no-deps --force-reinstall "$wheel"

echo "== the Python tests on musl ($python, in $venv, $(basename "$wheel"))"
probe=build/probe-musl
build_probe "$run" "$probe" --toolchain "$toolchain"
KORVEL_PROBE_DIR=$PWD/$probe/tests/probe \
  KORVEL_WHEELHOUSE=$KORVEL_DIST \
  SKBUILD_CMAKE_TOOLCHAIN_FILE=$toolchain \
  PIP_NO_INDEX=1 PIP_FIND_LINKS=$PWD/$wheelhouse \
  run_pytest "$run" -m "not thirdparty" "$@"

echo "== the corpus stems on musl against the x86-64 glibc wheel's"
wheel_stems "$wheel" "$python" build/stems/musl
compare_stem_folders "$reference" build/stems/musl musl
