#!/usr/bin/env bash
# Prints the CPython interpreters the Python tests run on, one path a line:
# 3.11 first (python3 when it is 3.11, else pyenv's newest 3.11), then the
# newest patch release of each later minor version that pyenv has. A
# missing 3.11 fails; a missing 3.12 or 3.13 is reported on standard error.
set -euo pipefail

minor_of() { "$1" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")'; }

declare -A by_minor=()
if command -v python3 >/dev/null && [ "$(minor_of python3)" = "3.11" ]; then
  by_minor[3.11]=$(python3 -c 'import sys; print(sys.executable)')
fi
# pyenv's versions, through pyenv or, where it is not on PATH, its folder.
root=""
if command -v pyenv >/dev/null; then
  root=$(pyenv root)
elif [ -d "${PYENV_ROOT:-$HOME/.pyenv}/versions" ]; then
  root=${PYENV_ROOT:-$HOME/.pyenv}
fi
if [ -n "$root" ]; then
  # Versions sort by number, so the last of each minor is its newest patch.
  while read -r version; do
    [[ "$version" =~ ^3\.([0-9]+)\.[0-9]+$ ]] || continue
    minor="3.${BASH_REMATCH[1]}"
    [ "${BASH_REMATCH[1]}" -ge 11 ] || continue
    [ "$minor" = "3.11" ] && [ -n "${by_minor[3.11]:-}" ] && continue
    [ -x "$root/versions/$version/bin/python" ] && by_minor[$minor]="$root/versions/$version/bin/python"
  done < <(ls "$root/versions" | sort -V)
fi

if [ -z "${by_minor[3.11]:-}" ]; then
  echo "find_pythons: no CPython 3.11 found (python3 or pyenv); it is required" >&2
  exit 1
fi
for expected in 3.12 3.13; do
  [ -n "${by_minor[$expected]:-}" ] || echo "find_pythons: CPython $expected is not on this machine; its tests are not run" >&2
done
for minor in $(printf '%s\n' "${!by_minor[@]}" | sort -V); do
  echo "${by_minor[$minor]}"
done
