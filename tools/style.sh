#!/usr/bin/env bash
# Formats the C++ (clang-format, .clang-format) and the Python (ruff, its
# settings in pyproject.toml) of the tree. With --check it changes nothing
# and fails on any file off the style or any lint finding. Both come from
# PyPI at the versions pinned in requirements/style.txt, so that the check
# gives the same answer on every release of every distribution (Debian 12's
# clang-format is 14, Debian 13's is 19).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

# clang-format and ruff in a venv of its own under build/, installed anew
# when the pins change.
use_venv build/venv-style
stamp=$(sha256sum requirements/style.txt | cut -c1-16)
if [ "$(cat build/venv-style/.korvel-installed 2>/dev/null)" != "$stamp" ]; then
  pip_install python3 -r requirements/style.txt
  echo "$stamp" >build/venv-style/.korvel-installed
fi

# The generated Unicode tables keep the layout their generator gives them.
mapfile -t cpp_files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' ':!:src/data/unicode_case_data.hpp')

if [ "${1:-}" = "--check" ]; then
  # Every check runs, so one run reports every finding.
  failed=0
  clang-format --dry-run --Werror "${cpp_files[@]}" || failed=1
  python3 -m ruff check --no-fix . || failed=1
  python3 -m ruff format --check . || failed=1
  if [ "$failed" -ne 0 ]; then
    echo "style: off the house style; 'bash tools/style.sh' formats the tree" >&2
    exit 1
  fi
  echo "style: ${#cpp_files[@]} C++ files and the Python files follow the house style"
else
  clang-format -i "${cpp_files[@]}"
  python3 -m ruff check --fix .
  python3 -m ruff format .
fi
