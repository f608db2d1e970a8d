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
#   python_minor PYTHON   prints 3.N for an interpreter
#   make_venv PYTHON DIR  makes a venv in DIR unless it has one; prints its python

KORVEL_CACHE=${KORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel}
export KORVEL_CACHE

# The file the test command prints at its end, one line a step not run.
KORVEL_NOT_RUN_FILE=${KORVEL_NOT_RUN_FILE:-}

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

make_venv() {
  local python=$1 dir=$2
  [ -x "$dir/bin/python" ] || "$python" -m venv "$dir" >&2 || return 1
  echo "$dir/bin/python"
}
