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
# Exits 2, saying why, when zig cannot be installed here or cannot build
# its C++ runtime.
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

# zig builds its C++ runtime (libc++, libc++abi, libunwind) without the
# landing pads for indirect branches that the extension is built with, and
# about 270 of its functions are stored as pointers (vtables, the
# personality routine). So the runtime is built once more, from zig's own
# sources with zig's own commands (which ZIG_VERBOSE_CC prints while zig
# builds it for a small library linked like the extension) and those
# landing pads added, into one archive in the cache folder; the toolchain
# file links modules and shared libraries against it in place of zig's
# (-nostdlib++). Keyed by zig, the target and the flags.
case "$target" in
  x86_64-*) landing_pads=-fcf-protection=full ;;
  aarch64-*) landing_pads=-mbranch-protection=standard ;;
  *) landing_pads="" ;;
esac
runtime=""
if [ -n "$landing_pads" ]; then
  key=$(printf '%s\n' "$zig" "$target" "$*" "$landing_pads" | sha256sum | cut -c1-12)
  runtime=$KORVEL_CACHE/zig/runtime-$key/libc++-hardened.a
  mkdir -p "$(dirname "$runtime")"
  (
    flock 9
    [ -f "$runtime" ] && exit 0
    work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-zig-runtime.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    printf '#include <stdexcept>\n#include <string>\nstd::string f(int n) { if (n < 0) throw std::length_error("n"); return std::string(n, 0x61); }\n' >"$work/probe.cpp"
    # shellcheck disable=SC2068 # the flags are words of the command line
    (cd "$work" && ZIG_VERBOSE_CC=1 ZIG_GLOBAL_CACHE_DIR=$work/cache \
      "$zig" c++ -target "$target" -O2 -flto=thin $@ -shared -fPIC probe.cpp -o probe.so >verbose.log 2>&1) || {
      cat "$work/verbose.log" >&2
      echo "zig_toolchain: zig could not build its C++ runtime for $target" >&2
      exit 1
    }
    mkdir -p "$work/objects"
    # Each command without its dependency file and output, then ours.
    grep -E '/lib(cxx|cxxabi|unwind)/src/' "$work/verbose.log" | sed -E 's/ -MD -MV -MF [^ ]+//; s/ -o [^ ]+$//' |
      awk -v objects="$work/objects" -v flags="$landing_pads" '{ print $0 " -o " objects "/" NR ".o " flags }' \
        >"$work/commands"
    [ -s "$work/commands" ] || { echo "zig_toolchain: zig printed no commands for its C++ runtime" >&2; exit 1; }
    (cd "$work" && xargs -P "$(nproc)" -I{} sh -c '{}' <commands) >&2 || {
      echo "zig_toolchain: the C++ runtime with landing pads did not build" >&2
      exit 1
    }
    "$zig" ar rcs "$work/runtime.a" "$work"/objects/*.o
    mv "$work/runtime.a" "$runtime"
    echo "zig_toolchain: zig's C++ runtime for $target, with $landing_pads, in $runtime" >&2
  ) 9>"$(dirname "$runtime")/.lock" || exit 2
fi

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
if [ -n "$runtime" ]; then
  cat >>"$toolchain/toolchain.cmake" <<EOF
# zig's C++ runtime, built with the extension's landing pads.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-nostdlib++ $runtime")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-nostdlib++ $runtime")
EOF
fi
# The build folders keep zig's paths and the runtime's: one made with
# another zig or runtime starts again.
echo "$zig $runtime" >"$toolchain/.korvel-zig"
echo "$toolchain/toolchain.cmake"
