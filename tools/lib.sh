# Sourced by the scripts that build and test korvel. It says where they may
# write outside the clone and how they reach root; nothing else here writes
# anywhere.
#
#   KORVEL_CACHE          the one cache folder for toolchains, interpreters,
#                         chroots and sysroots (and venvs inside them)
#   have_root             true when run_as_root can work without a prompt
#   run_as_root CMD...    runs CMD as root: directly, or through `sudo -n`
#   not_run WHAT WHY      records a step or test that cannot run here; under
#                         CI=true it fails instead (callers: `|| exit 1`)
#   python_minor PYTHON   prints 3.N for an interpreter: the one place that
#                         asks for it (tools/find_pythons.sh --minors prints
#                         it for tests/steps.py)
#   run_first STEP WHAT   says that WHAT is missing and which step makes it;
#                         returns 1
#   record_prepared STEP[:KEY] PATH  records where the preparation STEP put
#                         what it made (KEY, where it makes two things);
#                         `prepared STEP[:KEY]` prints it, or fails naming
#                         the step to run first
#   make_venv PYTHON DIR  makes a venv in DIR unless it has one of PYTHON;
#                         prints its python, by an absolute path
#   KORVEL_ROOT           the clone
#   KORVEL_DIST           the folder of built wheels the tests take (default:
#                         the clone's dist/; tests/steps.py gives each step a
#                         copy of its own, taken as it starts)
#   pip_install PY ARG... pip install, quiet, with the interpreter PY (a venv's)
#   build_wheel PY OUT SRC [ARG...]  pip wheel of SRC into OUT, no dependencies, quiet
#   oldest_python         the oldest CPython from 3.11 on that find_pythons.sh finds
#   use_venv DIR          makes the venv DIR (relative to the clone) from
#                         oldest_python unless it is there, and puts it first
#                         on PATH for the rest of the script
#   private_tmpdir        points TMPDIR at a folder removed at exit (sets the EXIT trap)
#   private_apt_config DIR ARCH  lays out a private apt in DIR; prints its APT_CONFIG
#   plain_token_file FILE the token file to read: an .xz one decompressed into
#                         build/bench-data/ first; prints its path
#   copy_tree_as_root DIR copies the tree's files into DIR, as root
#   tree_into_root DIR    DIR (a folder in a chroot) afresh, as root: the
#                         tree's files in DIR/korvel, the reference stems in
#                         DIR/reference-stems
#   use_aarch64_sysroot   exports KORVEL_AARCH64_SYSROOT, the sysroot step's folder
#   host_mirror           the first Debian archive URI of the host's apt sources
#   manylinux_wheel PY PLATFORM ZIG_TARGET WHAT OUT BUILD...  a wheel that
#                         auditwheel finds fit for PLATFORM: built by BUILD with
#                         the host's compiler, or else with zig's (see below)
#
# Everything pip installs goes into venvs under the clone's build/ (or under
# KORVEL_CACHE); nothing goes into the user's Python or home but pip's cache.

KORVEL_CACHE=${KORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel}
export KORVEL_CACHE

# The file the test command prints at its end, one line a step not run.
KORVEL_NOT_RUN_FILE=${KORVEL_NOT_RUN_FILE:-}

# The token file to read for TOKEN_FILE: one whose name ends in .xz (the
# committed corpus in tests/data/corpus/) is decompressed into
# build/bench-data/ first, and that copy's path is printed; any other is
# printed as it is.
plain_token_file() {
  local tokens=$1
  if [[ $tokens == *.xz ]]; then
    mkdir -p build/bench-data
    local plain
    plain=build/bench-data/$(basename "${tokens%.xz}")
    xz -dc "$tokens" >"$plain"
    tokens=$plain
  fi
  printf '%s\n' "$tokens"
}

have_root() {
  [ "$(id -u)" = 0 ] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }
}

run_as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo -n "$@"
  else
    echo "needs root (or sudo without a password): $*" >&2
    return 1
  fi
}

not_run() {
  local what=$1 why=$2
  if [ "${CI:-}" = "true" ]; then
    echo "FAILED: $what could not run: $why (CI=true: nothing may be left out)" >&2
    return 1
  fi
  echo "not run: $what: $why" >&2
  if [ -n "$KORVEL_NOT_RUN_FILE" ]; then
    echo "$what: $why" >>"$KORVEL_NOT_RUN_FILE"
  fi
}

python_minor() {
  "$1" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")'
}

# The steps of tests/steps.py make what the others need, in the order of
# their `needs`; a script run alone without what a step makes says which
# step to run, and makes nothing of it itself.
run_first() {
  echo "$2 is missing: run \`python3 tests/steps.py --only $1\` first" >&2
  return 1
}

record_prepared() {
  mkdir -p "$KORVEL_CACHE/prepared"
  printf '%s\n' "$2" >"$KORVEL_CACHE/prepared/$1.$$"
  mv -f "$KORVEL_CACHE/prepared/$1.$$" "$KORVEL_CACHE/prepared/$1"
}

prepared() {
  local made
  made=$(cat "$KORVEL_CACHE/prepared/$1" 2>/dev/null) || true
  if [ -n "$made" ] && [ -e "$made" ]; then
    echo "$made"
    return 0
  fi
  run_first "${1%%:*}" "what the step ${1%%:*} makes (in $KORVEL_CACHE)"
}

# The arm64 sysroot of the sysroot step, for the cross-builds and the
# emulated runs (tools/aarch64-toolchain.cmake reads it from here).
use_aarch64_sysroot() {
  KORVEL_AARCH64_SYSROOT=$(bash "$KORVEL_ROOT/tools/aarch64_sysroot.sh" path) || return 1
  export KORVEL_AARCH64_SYSROOT
}

make_venv() {
  local python=$1 dir=$2 base='import os, sys; print(os.path.realpath(sys._base_executable))'
  # An absolute path, so that its bin works on PATH from any folder.
  case "$dir" in /*) ;; *) dir=$PWD/$dir ;; esac
  # A venv left by another interpreter of the same path (an upgrade) is made anew.
  if [ -x "$dir/bin/python" ] && [ "$("$dir/bin/python" -c "$base" 2>/dev/null)" != "$("$python" -c "$base")" ]; then
    rm -rf "$dir"
  fi
  [ -x "$dir/bin/python" ] || "$python" -m venv "$dir" >&2 || return 1
  echo "$dir/bin/python"
}

# The clone these scripts belong to.
KORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KORVEL_DIST=${KORVEL_DIST:-$KORVEL_ROOT/dist}

# pip, quiet, into the venv of the interpreter given (never a system one).
pip_install() {
  local python=$1
  shift
  "$python" -m pip install -q --disable-pip-version-check "$@"
}

# pip wheel, the one way the scripts build korvel's wheels. Long options
# only: the pip of Debian 12's venvs (23.0.1) lacks -C.
build_wheel() {
  local python=$1 out=$2 source=$3
  shift 3
  "$python" -m pip wheel -q --disable-pip-version-check --no-deps -w "$out" "$source" "$@"
}

# The oldest CPython from 3.11 on that tools/find_pythons.sh finds.
oldest_python() {
  local pythons
  mapfile -t pythons < <(bash "$KORVEL_ROOT/tools/find_pythons.sh")
  [ ${#pythons[@]} -gt 0 ] || return 1 # find_pythons.sh has said why
  echo "${pythons[0]}"
}

# Makes the venv DIR (under the clone's build/) from the oldest interpreter
# found, unless it is there, and puts it first on PATH for the rest of the
# script, so that `python3` and the tools pip installs are the venv's.
use_venv() {
  local dir=$1 python
  case "$dir" in /*) ;; *) dir=$KORVEL_ROOT/$dir ;; esac
  if [ ! -x "$dir/bin/python" ]; then
    python=$(oldest_python) || return 1
    make_venv "$python" "$dir" >/dev/null || return 1
  fi
  VIRTUAL_ENV=$dir
  PATH=$dir/bin:$PATH
  export VIRTUAL_ENV PATH
}

# Points TMPDIR at a folder of this run's own, removed when the script
# exits (it sets the EXIT trap), so that nothing a run leaves in the
# temporary folder outlives it.
private_tmpdir() {
  KORVEL_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/korvel.XXXXXX")
  TMPDIR=$KORVEL_TMPDIR
  export TMPDIR
  trap 'rm -rf "$KORVEL_TMPDIR"' EXIT
}

# The wheel in dist/ that the interpreter PY installs (the stable-ABI wheel
# for a build with the GIL, its own for a free-threaded one), for the machine
# and C library PY runs on (manylinux for glibc, musllinux for musl), when it
# is at least as new as the sources; otherwise it names the wheel step that
# makes it and fails.
fresh_wheel_for() {
  local pattern step wheel
  read -r pattern step < <("$1" -c 'import platform, sys, sysconfig
minor, machine = sys.version_info[1], platform.machine()
free = sysconfig.get_config_var("Py_GIL_DISABLED")
tag = f"cp3{minor}-cp3{minor}t" if free else "cp311-abi3"
musl = (sysconfig.get_config_var("MULTIARCH") or "").endswith("-musl")
libc = "musllinux" if musl else "manylinux"
step = "wheel-musl" if musl else f"wheel-3.{minor}t" if free else "wheel" if machine == "x86_64" else f"wheel-{machine}"
print(f"korvel-*-{tag}-{libc}*_{machine}.whl", step)')
  for wheel in "$KORVEL_DIST"/$pattern; do
    [ -f "$wheel" ] || continue
    if [ -z "$(cd "$KORVEL_ROOT" && find src CMakeLists.txt pyproject.toml -newer "$wheel" -print -quit)" ]; then
      echo "$wheel"
      return 0
    fi
  done
  run_first "$step" "a wheel $pattern in $KORVEL_DIST as new as the sources"
}

# Builds the test-only extension (tests/probe) for the interpreter PY into
# the folder DIR, with the CMake preset probe; the rest of the arguments go
# to CMake's configure (a --toolchain, say).
build_probe() {
  local python=$1 dir=$2
  shift 2
  cmake --preset probe -B "$dir" --fresh -DPython_EXECUTABLE="$python" "$@" >/dev/null
  cmake --build "$dir" --parallel >/dev/null
}

# pytest over tests/python with the interpreter PY, one worker a core it
# may use and each file in one worker; the rest of the arguments (markers,
# selections) go to pytest. The count is the CPU affinity's (nproc): with
# psutil installed (the recipes' dask brings it), pytest-xdist's `-n auto`
# counts every core of the machine instead, and starts a worker for each
# even where the run may use two of them.
run_pytest() {
  local python=$1 workers
  shift
  workers=$(OMP_NUM_THREADS='' OMP_THREAD_LIMIT='' nproc)
  (cd "$KORVEL_ROOT" && "$python" -m pytest -q -rs -p no:cacheprovider -n "$workers" --dist loadfile tests/python "$@")
}

# The stems of every corpus list, in both modes, that the korvel of WHEEL
# gives on the interpreter PY, into OUT (tools/stem_word_lists.py).
wheel_stems() {
  local wheel=$1 python=$2 out=$3
  rm -rf "$out" "$out.korvel"
  "$python" -m zipfile -e "$wheel" "$out.korvel"
  "$python" "$KORVEL_ROOT/tools/stem_word_lists.py" --korvel "$out.korvel" "$out" >/dev/null
}

# Prints the folder of the reference stems: those of this machine's
# stable-ABI wheel in dist/ on the oldest interpreter, made once a wheel;
# or KORVEL_REFERENCE_STEMS, where a run inside a chroot was handed the
# host's.
reference_stems() {
  local wheel out
  if [ -n "${KORVEL_REFERENCE_STEMS:-}" ]; then
    echo "$KORVEL_REFERENCE_STEMS"
    return 0
  fi
  wheel=$(ls "$KORVEL_DIST"/korvel-*-cp311-abi3-manylinux*_"$(uname -m)".whl 2>/dev/null | head -n 1)
  [ -n "$wheel" ] || run_first wheel "the x86-64 stable-ABI wheel in $KORVEL_DIST, whose stems are the reference" || return 1
  out=$KORVEL_ROOT/build/stems/reference-$(sha256sum "$wheel" | cut -c1-16)
  # Under a lock: steps that run at once ask for them at once, and one makes them.
  mkdir -p "$(dirname "$out")"
  (
    flock 9
    if [ ! -f "$out.done" ]; then
      wheel_stems "$wheel" "$(oldest_python)" "$out" >&2 || exit 1
      touch "$out.done"
    fi
  ) 9>"$out.lock" || return 1
  echo "$out"
}

# Compares the stem files in STEMS with those in REFERENCE, naming NAME:
# the one place where two sets of corpus stems are compared.
compare_stem_folders() {
  local reference=$1 stems=$2 name=$3 file
  if diff -rq "$reference" "$stems" >/dev/null; then
    echo "stems on $name: identical to $(basename "$reference") ($(ls "$stems" | wc -l) lists and modes," \
      "$(cat "$stems"/* | wc -l) stems)"
    return 0
  fi
  diff -rq "$reference" "$stems" | head -n 5 >&2 || true
  for file in "$stems"/*; do
    [ -f "$reference/$(basename "$file")" ] && { diff "$reference/$(basename "$file")" "$file" | head -n 10 >&2 || true; }
  done
  echo "stems on $name: differ from $reference" >&2
  return 1
}

# Copies the tree's files (tracked, and new ones not ignored, as they are
# in the work tree) into DIR, as root: a chroot's fresh copy of the tree.
copy_tree_as_root() {
  local dir=$1
  (cd "$KORVEL_ROOT" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' _ {} | tar --null -T - -cf -) |
    run_as_root tar -C "$dir" -xf -
}

# DIR, a folder inside a chroot, made afresh as root: the tree's files in
# DIR/korvel and the reference stems in DIR/reference-stems, for a run
# inside that compares its stems with the host's (KORVEL_REFERENCE_STEMS).
tree_into_root() {
  local dir=$1 reference
  reference=$(reference_stems) || return 1
  run_as_root rm -rf "$dir"
  run_as_root mkdir -p "$dir/korvel"
  copy_tree_as_root "$dir/korvel"
  run_as_root cp -r "$reference" "$dir/reference-stems"
}

# The first Debian archive URI of the host's apt sources (deb822 or
# one-line), for the host's own suite.
host_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      # One stanza a paragraph: print its URIs when its Suites hold the codename.
      awk -v suite="$codename" '
        /^URIs:/ { uris = $0; sub(/^URIs:[ \t]*/, "", uris) }
        /^Suites:/ { suites = " " $0 " " }
        /^[ \t]*$/ { if (index(suites, " " suite " ")) print uris; uris = ""; suites = "" }
        END { if (index(suites, " " suite " ")) print uris }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$file" ] || continue
      awk -v suite="$codename" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) print $i }' "$file"
    done
  } | tr ' ' '\n' | grep -E '^https?://' | grep -v -- '-security' | head -n 1
}

# A private apt in DIR for the Debian architecture ARCH: its own
# configuration, lists, cache and an empty dpkg status, so that apt-get
# works without root and leaves the host's apt as it is. The caller puts
# the sources into DIR/etc. Prints the configuration file, for APT_CONFIG.
private_apt_config() {
  local apt=$1 arch=$2
  mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/etc/apt.conf.d" "$apt/lists/partial" \
    "$apt/archives/partial" "$apt/dpkg"
  : >"$apt/dpkg/status"
  cat >"$apt/apt.conf" <<EOF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
Dir::Etc "$apt/etc";
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::Etc::Trusted "/etc/apt/trusted.gpg";
Dir::Etc::TrustedParts "/etc/apt/trusted.gpg.d";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/dpkg/status";
Dir::Cache "$apt";
Dir::Cache::Archives "$apt/archives";
Dir::Log "$apt";
EOF
  echo "$apt/apt.conf"
}

# Builds a manylinux wheel that auditwheel (of the venv interpreter PY) finds
# fit for PLATFORM (manylinux_2_17_x86_64, say), and prints its path. BUILD
# (a command and its arguments) builds the wheel into the folder OUT, which
# it is given empty; with another toolchain, it is run with a
# --config-settings=cmake.toolchain-file=FILE argument added. It builds
# first with the host's compiler; when that wheel needs a newer glibc or C++
# runtime than PLATFORM allows (a compiler whose code calls runtime functions
# the platform's runtime lacks, and whose static runtime needs the host's
# newer glibc), it says so and
# builds again with zig's C++ for ZIG_TARGET (tools/zig_toolchain.sh, which
# targets that glibc release and links libc++ statically). KORVEL_WHEEL_COMPILER=zig
# goes to zig at once (host: the host's compiler alone). Where neither can
# make the wheel it records WHAT as not run and returns 2 (1 under CI=true).
manylinux_wheel() {
  local python=$1 platform=$2 target=$3 what=$4 out=$5 toolchain
  shift 5
  local compiler=${KORVEL_WHEEL_COMPILER:-}
  if [ "$compiler" != zig ]; then
    rm -rf "$out" && mkdir -p "$out"
    "$@" || return 1
    if fit_for_platform "$python" "$platform" "$out"/*.whl; then
      ls "$out"/*.whl
      return 0
    fi
    echo "manylinux_wheel: the host's compiler made a wheel that $platform cannot take (auditwheel show above)" >&2
    if [ "$compiler" = host ]; then
      not_run "$what" "the host's compiler cannot make a $platform wheel (KORVEL_WHEEL_COMPILER=host)" || return 1
      return 2
    fi
    echo "manylinux_wheel: building it again with zig's C++ for $target" >&2
  fi
  if ! toolchain=$(bash "$KORVEL_ROOT/tools/zig_toolchain.sh" "$target" "$KORVEL_ROOT/build/zig-toolchain-$target" \
    ${KORVEL_ZIG_BASE_TOOLCHAIN:+--base "$KORVEL_ZIG_BASE_TOOLCHAIN"}); then
    local why="the host's compiler cannot make a $platform wheel"
    [ "$compiler" != zig ] || why="KORVEL_WHEEL_COMPILER=zig"
    not_run "$what" "$why, and zig could not be installed (see above)" || return 1
    return 2
  fi
  rm -rf "$out" && mkdir -p "$out"
  "$@" --config-settings=cmake.toolchain-file="$toolchain" || return 1
  if ! fit_for_platform "$python" "$platform" "$out"/*.whl; then
    echo "manylinux_wheel: zig's C++ for $target made a wheel that $platform cannot take" >&2
    return 1
  fi
  ls "$out"/*.whl
}

# Whether auditwheel (of the venv interpreter PY) finds WHEEL fit for the
# manylinux PLATFORM: the tag it says the wheel is consistent with is that
# one or an older one (where it is not, what it says goes to standard error).
fit_for_platform() {
  local python=$1 platform=$2 wheel=$3 report wanted found
  report=$("$python" -m auditwheel show "$wheel" 2>&1) || { echo "$report" >&2; return 1; }
  wanted=${platform#manylinux_2_}
  wanted=${wanted%%_*}
  found=$(grep -oE '"manylinux_2_[0-9]+_' <<<"$report" | head -n 1 | grep -oE '[0-9]+_$' | tr -d _) || true
  [ -n "$found" ] && [ "$found" -le "$wanted" ] && return 0
  echo "$report" >&2
  return 1
}
