#!/usr/bin/env bash
# Draws every figure of the docs from its committed JSON, with matplotlib as
# pinned in requirements/figures.txt, into docs/figures/. With --check it
# writes nothing and fails when a committed SVG is not what its script
# draws, byte for byte (for CI, as the Unicode tables are regenerated).
#
#     bash tools/figures/draw.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/lib.sh

use_venv build/venv-figures
pip_install python3 -r requirements/figures.txt

failed=0
for script in tools/figures/*.py; do
  [ "$(basename "$script")" = style.py ] && continue
  python3 "$script" "$@" || failed=1
done
exit "$failed"
