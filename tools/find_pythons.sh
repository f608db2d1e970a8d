#!/usr/bin/env bash
# Prints the CPython interpreters from 3.11 on that this machine has, one
# absolute path a line, oldest first: the newest release of each minor
# version, found as `python3` on PATH, among pyenv's versions (through pyenv
# or, where it is not on PATH, its folder) and in the cache folder
# ($KORVEL_CACHE/python/*/bin/python3). The exact versions found are printed
# on standard error. No version is required: it fails only when it finds
# none from 3.11 on.
#
#     bash tools/find_pythons.sh                  the builds with the GIL
#     bash tools/find_pythons.sh --free-threaded  only the free-threaded builds
#     bash tools/find_pythons.sh --minors         each line "3.N PATH" (tests/steps.py)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

want_free_threaded=0 minors=0
case "${1:-}" in
  "") ;;
  --free-threaded) want_free_threaded=1 ;;
  --minors) minors=1 ;;
  *) echo "usage: $0 [--free-threaded | --minors]" >&2; exit 2 ;;
esac

candidates=()
command -v python3 >/dev/null && candidates+=("$(command -v python3)")
root=""
if command -v pyenv >/dev/null; then
  root=$(pyenv root 2>/dev/null || true)
elif [ -d "${PYENV_ROOT:-$HOME/.pyenv}/versions" ]; then
  root=${PYENV_ROOT:-$HOME/.pyenv}
fi
for folder in "$root"/versions/3.* "$KORVEL_CACHE"/python/*; do
  for name in python3 python3t; do
    [ -x "$folder/bin/$name" ] && { candidates+=("$folder/bin/$name"); break; }
  done
done

# One line a CPython from 3.11 on: a sort key (minor, patch, release level,
# serial), whether it is free-threaded, its version, its real file and its path.
describe='
import os, sys, sysconfig
v = sys.version_info
if sys.implementation.name == "cpython" and v >= (3, 11):
    level = "abcf".index(v.releaselevel[0])
    free = 1 if sysconfig.get_config_var("Py_GIL_DISABLED") else 0
    version = sys.version.split()[0] + ("t" if free else "")
    print(f"{v.minor:03d}.{v.micro:03d}.{level}.{v.serial:02d}", free, version, os.path.realpath(sys.executable), sys.executable)
'
declare -A newest=() version_of=() seen=()
for candidate in "${candidates[@]}"; do
  line=$("$candidate" -c "$describe" 2>/dev/null) || continue
  [ -n "$line" ] || continue
  read -r key free version real path <<<"$line"
  [ "$free" = "$want_free_threaded" ] || continue
  [ -z "${seen[$real]:-}" ] || continue
  seen[$real]=1
  minor=${key%%.*}
  # The newest release of each minor; on a tie the first found.
  if [ -z "${newest[$minor]:-}" ] || [[ "$key" > "${newest[$minor]%% *}" ]]; then
    newest[$minor]="$key $path"
    version_of[$minor]=$version
  fi
done

kind=$([ "$want_free_threaded" = 1 ] && echo "free-threaded CPython" || echo "CPython")
if [ ${#newest[@]} -eq 0 ]; then
  echo "find_pythons: no $kind 3.11 or later found (python3 on PATH, pyenv, $KORVEL_CACHE/python)" >&2
  exit 1
fi
found=()
for minor in $(printf '%s\n' "${!newest[@]}" | sort); do
  found+=("${version_of[$minor]} (${newest[$minor]#* })")
  path=${newest[$minor]#* }
  if [ "$minors" = 1 ]; then
    echo "$(python_minor "$path") $path"
  else
    echo "$path"
  fi
done
echo "find_pythons: $kind $(IFS=,; echo "${found[*]}" | sed 's/,/, /g')" >&2
