#!/usr/bin/env bash
# Makes a free-threaded CPython (3.13.5t by default) in the cache folder,
# unless it is there already, prints its interpreter's path and records it
# for the steps that use it (tools/lib.sh: `prepared python-3.13t-build`);
# the step python-3.13t-build of tests/steps.py runs it:
#
#     bash tools/build_free_threaded_python.sh [VERSION]   # e.g. 3.13.5
#
# It is built from source with pyenv's python-build, offline: the source
# tarball is Debian's orig tarball of python3.13 (the same bytes as the
# upstream release), fetched with `apt-get source` through a private apt
# (no root needed), and python-build checks it against the
# checksum of its own definition before building. The tarball stays in
# $KORVEL_CACHE/downloads, the interpreter goes to
# $KORVEL_CACHE/python/<VERSION>t. Where it cannot be made here (no
# python-build, no definition for the version, no source) it says why and
# records itself as not run (tools/lib.sh: not_run).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

version=${1:-${KORVEL_FREE_THREADED_VERSION:-3.13.5}}
minor=${version%.*}
prefix=$KORVEL_CACHE/python/${version}t
downloads=$KORVEL_CACHE/downloads
tarball=$downloads/Python-$version.tar.xz

if [ -x "$prefix/bin/python3" ] &&
  [ "$("$prefix/bin/python3" -c 'import sysconfig; print(sysconfig.get_config_var("Py_GIL_DISABLED"))')" = 1 ]; then
  record_prepared python-3.13t-build "$prefix/bin/python3"
  echo "$prefix/bin/python3"
  exit 0
fi

# It cannot be made here: it records itself as not run, and the steps that
# need it are then not run either.
cannot() {
  echo "free-threaded CPython: $*" >&2
  not_run "the free-threaded CPython" "$*" || exit 1
  exit 0
}

python_build=$(command -v python-build || true)
[ -n "$python_build" ] || python_build=${PYENV_ROOT:-$HOME/.pyenv}/plugins/python-build/bin/python-build
if [ ! -x "$python_build" ]; then
  cannot "pyenv's python-build is not on this machine (PATH or \$PYENV_ROOT/plugins);" \
    "to get it: git clone --depth 1 https://github.com/pyenv/pyenv.git \"\${PYENV_ROOT:-\$HOME/.pyenv}\""
fi
if ! "$python_build" --definitions | grep -qx "${version}t"; then
  cannot "python-build has no definition for ${version}t;" \
    "to get it: git -C \"\${PYENV_ROOT:-\$HOME/.pyenv}\" pull"
fi

# The compilers and the headers of the standard library's extension modules.
bash tools/install_debian_packages.sh build-essential pkg-config libssl-dev zlib1g-dev libbz2-dev libreadline-dev \
  libsqlite3-dev libffi-dev liblzma-dev uuid-dev libncurses-dev libgdbm-dev >&2

mkdir -p "$downloads"
if [ ! -f "$tarball" ]; then
  # Debian 13's source package of python3.13, through a private apt (its
  # own configuration and state, a deb-src line on the host's mirror), so
  # that neither root nor the host's apt is needed.
  mirror=$(host_mirror)
  [ -n "$mirror" ] || cannot "no Debian mirror found in the host's apt sources"
  apt=$KORVEL_CACHE/apt-debian-13-sources
  rm -rf "$apt"
  APT_CONFIG=$(private_apt_config "$apt" amd64)
  export APT_CONFIG
  echo "deb-src $mirror trixie main" >"$apt/etc/sources.list"
  echo "== Debian's source of python$minor $version" >&2
  fetch=$(mktemp -d "$downloads/.fetch.XXXXXX")
  (apt-get -q update && cd "$fetch" && apt-get -q source --download-only --tar-only "python$minor") >&2 || true
  orig=$fetch/python${minor}_$version.orig.tar.xz
  if [ ! -f "$orig" ]; then
    fetched=$(ls "$fetch")
    rm -rf "$fetch"
    cannot "Debian's python$minor source is not $version: $fetched"
  fi
  mv "$orig" "$tarball"
  rm -rf "$fetch" "$apt"
fi

echo "== python-build ${version}t into $prefix" >&2
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
# Without the standard library's own test suite and test extension modules
# (nothing of korvel's uses them): they are a large part of the build and
# of the byte-compiling at install. OPT: -O2 and no debug information, in
# place of CPython's -g -O3, which take much longer to build for an
# interpreter that only hosts tests.
PYTHON_BUILD_CACHE_PATH=$downloads PYTHON_BUILD_SKIP_MIRROR=1 MAKE_OPTS="-j$(nproc)" OPT="-O2 -Wall" \
  PYTHON_CONFIGURE_OPTS="${PYTHON_CONFIGURE_OPTS:+$PYTHON_CONFIGURE_OPTS }--disable-test-modules" \
  "$python_build" "${version}t" "$prefix" >&2
"$prefix/bin/python3" -c 'import sys; assert not sys._is_gil_enabled(); print(sys.version, file=sys.stderr)'
record_prepared python-3.13t-build "$prefix/bin/python3"
echo "$prefix/bin/python3"
