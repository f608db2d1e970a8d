#!/usr/bin/env bash
# Writes zig's C and C++ compilers for one target into a folder, with a
# CMake toolchain file naming them, and prints that file's path:
#
#     bash tools/zig_toolchain.sh TARGET DIR [--base FILE] [FLAG ...]
#
# With --base, the toolchain file includes FILE (another toolchain file: the
# target system, its sysroot, its emulator) before naming zig's compilers.
# TARGET is zig's (x86_64-linux-musl, or a glibc target with the oldest
# glibc the program may need, such as x86_64-linux-gnu.2.17); each FLAG is
# added to every compile and link. zig's clang links libc++ (with libc++abi
# and libunwind) statically and, for a glibc target, links against stubs of
# that glibc release, so what it makes needs no newer glibc and no C++
# runtime of the host, whatever compiler the host has. The musllinux wheel
# and the manylinux wheels where the host's compiler cannot make them
# (tools/build_wheel_musl.sh, tools/build_wheel_abi3.sh,
# tools/build_wheel_aarch64.sh) are built with it.
#
# zig comes from PyPI (ziglang, pinned in requirements/zig.txt), in a venv
# under the cache folder made anew when the pin changes; its own cache,
# which holds the C++ runtime and the libc's start files once built (a few
# minutes the first time for each target), is $ZIG_GLOBAL_CACHE_DIR, by
# default $KORVEL_CACHE/zig/cache.
#
# zig builds its runtime once for each kind of link it meets, and CMake's
# own checks link programs without the flags of the extension's link. So
# every compile and link is optimised (a later -O on the line wins; with
# none, zig builds a debug runtime with UBSan's as well) and link-time
# optimised like the extension (else zig builds a second libc++ for the
# checks).
#
# Exits 2, saying why, when zig cannot be installed here.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET DIR [--base FILE] [FLAG ...]" >&2
  exit 64
fi
target=$1 toolchain=$2 base=""
shift 2
if [ "${1:-}" = --base ]; then
  base=$(realpath "$2")
  shift 2
fi
case "$toolchain" in /*) ;; *) toolchain=$PWD/$toolchain ;; esac

oldest=$(oldest_python) || exit 2
zig_venv=$KORVEL_CACHE/zig/venv-$(sha256sum requirements/zig.txt | cut -c1-12)
zig_python=$(make_venv "$oldest" "$zig_venv") || exit 2
if [ ! -f "$zig_venv/.korvel-installed" ]; then
  if ! pip_install "$zig_python" -r requirements/zig.txt >&2; then
    echo "zig_toolchain: zig (requirements/zig.txt) could not be installed from the package index" >&2
    exit 2
  fi
  touch "$zig_venv/.korvel-installed"
fi
zig=$("$zig_python" -c 'import pathlib, ziglang; print(pathlib.Path(ziglang.__file__).parent / "zig")')
cache=${ZIG_GLOBAL_CACHE_DIR:-$KORVEL_CACHE/zig/cache}

mkdir -p "$toolchain"
for tool in cc c++ ar ranlib; do
  case $tool in
    cc | c++) command="\"$zig\" $tool -target $target -O2 -flto=thin${*:+ $*}" ;;
    *) command="\"$zig\" $tool" ;;
  esac
  printf '#!/bin/sh\nZIG_GLOBAL_CACHE_DIR=${ZIG_GLOBAL_CACHE_DIR:-%s}\nexport ZIG_GLOBAL_CACHE_DIR\nexec %s "$@"\n' \
    "$cache" "$command" >"$toolchain/$tool"
  chmod +x "$toolchain/$tool"
done
include=""
[ -z "$base" ] || include="include(\"$base\")"
cat >"$toolchain/toolchain.cmake" <<EOF
# zig's clang for $target (written by tools/zig_toolchain.sh).
$include
set(CMAKE_C_COMPILER "$toolchain/cc")
set(CMAKE_CXX_COMPILER "$toolchain/c++")
set(CMAKE_AR "$toolchain/ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "$toolchain/ranlib" CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER_AR "$toolchain/ar" CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER_RANLIB "$toolchain/ranlib" CACHE FILEPATH "")
EOF
# The build folders keep zig's paths: one made with another zig starts again.
echo "$zig" >"$toolchain/.korvel-zig"
echo "$toolchain/toolchain.cmake"
