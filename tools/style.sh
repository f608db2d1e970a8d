#!/usr/bin/env bash
# Formats the C++ (clang-format, .clang-format) and the Python (ruff, its
# settings in pyproject.toml) of the tree. With --check it changes nothing
# and fails on any file off the style or any lint finding.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

bash tools/install_debian_packages.sh clang-format
# ruff in a venv of its own under build/.
use_venv build/venv-style
if [ "$(python3 -m ruff --version 2>/dev/null)" != "$(sed -n 's/^ruff==/ruff /p' requirements/style.txt)" ]; then
  pip_install python3 -r requirements/style.txt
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
