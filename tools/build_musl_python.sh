#!/usr/bin/env bash
# Makes a CPython 3.11 that runs on musl (Debian's musl 1.2.3) in the cache
# folder, unless it is there already, and prints its interpreter's path (the
# step musl-python-build of tests/steps.py):
#
#     bash tools/build_musl_python.sh
#
# It records the interpreter and the unpacked musl for the steps that use
# them (tools/lib.sh: `prepared musl-python-build`, `prepared
# musl-python-build:musl`).
# korvel's musllinux wheel is tested on it (tests/run_python_suite.sh --on musl). It is built
# with the host's gcc against Debian's musl and musl-dev, unpacked with
# `dpkg-deb -x` into the interpreter's own folder, whose loader the
# interpreter names as its program interpreter: nothing is installed on the
# host. The sources are Debian's orig tarballs of python3.11 (the bytes of
# the upstream release) and of zlib (for zipimport, and so ensurepip and
# pip), each checked against the sha256 pinned here. Both come through a
# private apt (its own configuration, state and cache, with Debian 12's
# packages and sources on the host's mirror, whatever release the host
# runs), so the host's apt is left as it is and no root is needed.
#
# It has only what the tests need: no PGO or LTO, no test modules, no
# module whose library is not built for musl here (ssl, ctypes, bz2,
# sqlite3, uuid, readline, curses, dbm, tkinter), nor a few that nothing
# imports. Its pip installs from folders of wheels, which the host's pip
# fills (it has no ssl to reach an index).
#
# Where it cannot be made here (not x86-64, no gcc, no apt-get or dpkg-deb,
# a source that cannot be fetched or does not match) it says why and records
# itself as not run (tools/lib.sh: not_run).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/lib.sh
source "$here/lib.sh"

VERSION=3.11.2
PYTHON_SOURCE=python3.11
PYTHON_TARBALL=python3.11_3.11.2.orig.tar.gz
PYTHON_SHA256=2411c74bda5bbcfcddaf4531f66d1adc73f247f529aee981b029513aefdbf849
ZLIB_SOURCE=zlib
ZLIB_TARBALL=zlib_1.2.13.dfsg.orig.tar.bz2
ZLIB_SHA256=71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
XZ_SOURCE=xz-utils
XZ_TARBALL=xz-utils_5.4.1.orig.tar.xz
XZ_SHA256=5d9827aa1875b21c288f78864bb26d2650b436ea8d2cad364e4921eb6266a5a5
MUSL_PACKAGES=(musl=1.2.3-1 musl-dev=1.2.3-1 musl-tools=1.2.3-1)
# Modules that nothing the tests run imports, left out to save build time
# (the decimal library, the East Asian codecs, audio, the old Unix ones).
UNUSED_MODULES=(py_cv_module__decimal py_cv_module__multibytecodec py_cv_module__codecs_cn py_cv_module__codecs_hk
  py_cv_module__codecs_iso2022 py_cv_module__codecs_jp py_cv_module__codecs_kr py_cv_module__codecs_tw
  py_cv_module_audioop py_cv_module_nis py_cv_module_ossaudiodev py_cv_module_spwd py_cv_module__crypt
  py_cv_module__tkinter py_cv_module__curses py_cv_module__curses_panel py_cv_module_readline py_cv_module__dbm
  py_cv_module__gdbm py_cv_module__sqlite3 py_cv_module__ssl py_cv_module__hashlib py_cv_module__uuid
  py_cv_module__bz2)
# CPython's optimisation flags (OPT) for the interpreter (see make_python).
OPTIMISE="-O2 -Wall"
# Bump when the way the interpreter is made changes, so that a cached one
# is made again.
LAYOUT=3

[ $# = 0 ] || { echo "usage: $0" >&2; exit 2; }

prefix=$KORVEL_CACHE/python/$VERSION-musl
python=$prefix/bin/python3.11
downloads=$KORVEL_CACHE/downloads
base=$KORVEL_CACHE/musl
musl=$base/root-${MUSL_PACKAGES[0]#musl=}
stamp="$LAYOUT $PYTHON_SHA256 $ZLIB_SHA256 $XZ_SHA256 ${MUSL_PACKAGES[*]}"

# It cannot be made here: the steps that need it are then not run either.
cannot() {
  echo "musl CPython: $*" >&2
  not_run "the musl CPython" "$*" || exit 1
  exit 0
}

made() {
  record_prepared musl-python-build:musl "$musl"
  record_prepared musl-python-build "$python"
  echo "$python"
  exit 0
}
if [ "$(cat "$prefix/.korvel-made" 2>/dev/null)" = "$stamp" ] && [ -x "$python" ] &&
  [ "$(cat "$musl/.korvel-packages" 2>/dev/null)" = "${MUSL_PACKAGES[*]}" ]; then
  made
fi

[ "$(uname -m)" = x86_64 ] || cannot "is made on x86-64 only, not on $(uname -m)"
command -v gcc >/dev/null || cannot "needs gcc (Debian's build-essential)"
command -v make >/dev/null || cannot "needs make (Debian's build-essential)"
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || cannot "needs Debian's apt-get and dpkg-deb"
# The pinned packages and sources are Debian 12's, whatever release the
# host runs.
codename=bookworm

# A private apt: its own configuration, lists, cache and an empty dpkg
# status, with Debian 12's packages and sources on the host's mirror.
private_apt() {
  local apt=$base/apt conf mirror
  rm -rf "$apt/etc"
  conf=$(private_apt_config "$apt" amd64)
  mirror=$(host_mirror)
  [ -n "$mirror" ] || cannot "no Debian mirror found in the host's apt sources"
  printf 'deb %s %s main\ndeb-src %s %s main\n' "$mirror" "$codename" "$mirror" "$codename" >"$apt/etc/sources.list"
  echo "$conf"
}

apt_updated=0
apt_update() {
  [ "$apt_updated" = 1 ] && return 0
  APT_CONFIG=$(private_apt)
  export APT_CONFIG
  apt-get update -q >&2 || cannot "the private apt could not read the host's sources"
  apt_updated=1
}

# Debian's orig tarball of a source package into the downloads folder,
# unless it is there, checked against its pinned sha256. The release's own
# pool comes first (a security update keeps the same orig tarball).
fetch_source() {
  local source=$1 tarball=$2 sha256=$3 fetch
  if [ ! -f "$downloads/$tarball" ]; then
    apt_update
    fetch=$(mktemp -d "$downloads/.fetch.XXXXXX")
    (cd "$fetch" && { apt-get source -q --download-only --tar-only "$source/$codename" ||
      apt-get source -q --download-only --tar-only "$source"; }) >&2 || true
    [ -f "$fetch/$tarball" ] || {
      echo "musl CPython: apt fetched $(ls "$fetch" | tr '\n' ' ')" >&2
      rm -rf "$fetch"
      cannot "Debian's $source source has no $tarball"
    }
    mv "$fetch/$tarball" "$downloads/$tarball"
    rm -rf "$fetch"
  fi
  echo "$sha256  $downloads/$tarball" | sha256sum -c --quiet >&2 || {
    mv "$downloads/$tarball" "$downloads/$tarball.mismatch"
    cannot "$tarball does not have the pinned sha256 (kept as $tarball.mismatch)"
  }
}

# Debian's musl, unpacked: its loader (which is its libc.so), its headers
# and start files, musl-gcc's specs pointed at them, and a gcc wrapper.
make_musl() {
  local debs=$base/debs.$$ deb tmp=$musl.tmp.$$
  rm -rf "$debs" "$tmp"
  mkdir -p "$debs" "$tmp"
  apt_update
  (cd "$debs" && apt-get download -q "${MUSL_PACKAGES[@]}") >&2 || cannot "apt could not fetch ${MUSL_PACKAGES[*]}"
  for deb in "$debs"/*.deb; do
    dpkg-deb -x "$deb" "$tmp"
  done
  rm -rf "$debs" "${tmp:?}/usr/share"
  [ -x "$tmp/lib/ld-musl-x86_64.so.1" ] || cannot "Debian's musl has no loader at /lib/ld-musl-x86_64.so.1"
  # gcc for musl: musl-gcc's specs, with the unpacked musl's libc.so to
  # link against and its loader as every program's interpreter. CPython's
  # configure asks the compiler for its multiarch name, which gcc answers
  # for glibc (and takes musl from the build system's name).
  local libdir=$musl/usr/lib/x86_64-linux-musl
  sed -e "s|/usr/include/x86_64-linux-musl|$musl/usr/include/x86_64-linux-musl|g" \
    -e "s|/usr/lib/x86_64-linux-musl/|$libdir/|g" \
    -e "s|-L/usr/lib/x86_64-linux-musl|-L$musl/lib/x86_64-linux-musl -L$libdir|" \
    -e "s|-dynamic-linker /lib/ld-musl-x86_64.so.1|-dynamic-linker $musl/lib/ld-musl-x86_64.so.1|" \
    "$tmp/usr/lib/x86_64-linux-musl/musl-gcc.specs" >"$tmp/gcc.specs"
  mkdir -p "$tmp/bin"
  cat >"$tmp/bin/musl-gcc" <<EOF
#!/bin/sh
for argument; do
  case "\$argument" in -print-multiarch | --print-multiarch) echo x86_64-linux-musl; exit 0 ;; esac
done
exec gcc "\$@" -specs "$musl/gcc.specs"
EOF
  chmod +x "$tmp/bin/musl-gcc"
  echo "${MUSL_PACKAGES[*]}" >"$tmp/.korvel-packages"
  rm -rf "$musl"
  mv "$tmp" "$musl"
}

work=
make_python() {
  mkdir -p "$downloads"
  fetch_source "$PYTHON_SOURCE" "$PYTHON_TARBALL" "$PYTHON_SHA256"
  fetch_source "$ZLIB_SOURCE" "$ZLIB_TARBALL" "$ZLIB_SHA256"
  fetch_source "$XZ_SOURCE" "$XZ_TARBALL" "$XZ_SHA256"

  work=$base/build.$$
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix"
  trap 'rm -rf "$work"' EXIT
  echo "== the musl CPython $VERSION, into $prefix" >&2
  local cc=$musl/bin/musl-gcc loader=$musl/lib/ld-musl-x86_64.so.1 jobs libs=$work/libs
  jobs=$(nproc)

  # zlib (for zipimport, so ensurepip and pip) and liblzma (for the
  # xz-compressed word lists and test data), static and
  # position-independent, for their modules alone.
  mkdir -p "$work/zlib" "$work/xz"
  tar -xjf "$downloads/$ZLIB_TARBALL" -C "$work/zlib" --strip-components=1
  tar -xJf "$downloads/$XZ_TARBALL" -C "$work/xz" --strip-components=1
  (cd "$work/zlib" && CC=$cc CFLAGS="-O2 -fPIC" ./configure --static --prefix="$libs" &&
    make -j"$jobs" libz.a && make install) >"$work/zlib.log" 2>&1 || {
    tail -20 "$work/zlib.log" >&2
    cannot "zlib did not build for musl"
  }
  (cd "$work/xz" && CC=$cc CFLAGS="-O2" ./configure -q --prefix="$libs" --disable-shared --with-pic \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links --disable-scripts \
    --disable-doc --disable-nls --disable-threads &&
    make -j"$jobs" -C src/liblzma && make -C src/liblzma install) >"$work/xz.log" 2>&1 || {
    tail -20 "$work/xz.log" >&2
    cannot "liblzma did not build for musl"
  }

  mkdir -p "$work/python"
  tar -xzf "$downloads/$PYTHON_TARBALL" -C "$work/python" --strip-components=1
  # No pkg-config: it would offer the host's glibc libraries. OPT: -O2 and
  # no debug information, in place of CPython's -g -O3, which make the build
  # much longer for an interpreter that only hosts tests. The install
  # compiles the standard library's bytecode once, not again for -O and
  # -OO, and puts no pip into the interpreter's own folder (each venv gets
  # it from ensurepip).
  (cd "$work/python" && PKG_CONFIG=/bin/false CC=$cc OPT="$OPTIMISE" \
    ZLIB_CFLAGS="-I$libs/include" ZLIB_LIBS="-L$libs/lib -lz" \
    LIBLZMA_CFLAGS="-I$libs/include" LIBLZMA_LIBS="-L$libs/lib -llzma" \
    ./configure -q --build=x86_64-pc-linux-musl --prefix="$prefix" --disable-test-modules \
    --without-static-libpython --without-ensurepip "${UNUSED_MODULES[@]/%/=n/a}" &&
    sed -i 's/\$(PYTHON_FOR_BUILD) -Wi -OO\? \$(DESTDIR)\$(LIBDEST)\/compileall.py/true/' Makefile &&
    make -j"$jobs" -s && make -s install) >"$work/build.log" 2>&1 || {
    tail -40 "$work/build.log" >&2
    echo "musl CPython: the build failed (the log's end above)" >&2
    exit 1
  }
  rm -rf "${prefix:?}/share"

  # It must run on musl alone: every ELF file asks for musl's libc and
  # nothing else, the interpreter through the unpacked loader.
  local file needed bad=0
  while IFS= read -r file; do
    needed=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u | tr '\n' ' ')
    case "$needed" in "" | "libc.so ") ;; *)
      echo "musl CPython: $file needs $needed" >&2
      bad=1
      ;;
    esac
  done < <(find "$prefix/bin" "$prefix/lib" -type f \( -name '*.so' -o -perm -u+x \) -exec sh -c \
    'head -c4 "$1" | grep -q ELF' _ {} \; -print)
  [ "$bad" = 0 ] || exit 1
  readelf -l "$python" | grep -q "interpreter: $loader]" || cannot "$python does not run through $loader"
  "$python" -c 'import ensurepip, hashlib, json, lzma, subprocess, venv, zlib' ||
    cannot "the interpreter lacks a module the tests need"
  "$python" -c 'import sys; print("musl CPython:", sys.version, file=sys.stderr)'
  echo "$stamp" >"$prefix/.korvel-made"
  rm -rf "$work" "$base/apt/lists" "$base/apt/archives" "$base/apt/"*.bin
}

mkdir -p "$base"
# One maker at a time; a second caller waits and then finds it made.
exec 9>"$base/.lock"
flock 9
[ "$(cat "$musl/.korvel-packages" 2>/dev/null)" = "${MUSL_PACKAGES[*]}" ] || make_musl
if [ "$(cat "$prefix/.korvel-made" 2>/dev/null)" != "$stamp" ] || [ ! -x "$python" ]; then
  make_python
fi
made
