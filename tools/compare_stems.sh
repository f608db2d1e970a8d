#!/usr/bin/env bash
# Compares the stems that the working tree gives for every word list of the
# shared corpus, in both modes, with those of a base commit (default HEAD).
# Any change that touches the pipeline runs it: a stem never changes by
# accident.
#
#     bash tools/compare_stems.sh [BASE_REV]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
base=${1:-HEAD}
work=build/compare-stems
rm -rf "$work"
mkdir -p "$work"

echo "== building $base and the working tree"
git worktree add -q --detach "$work/base-tree" "$base"
trap 'git worktree remove --force "$work/base-tree"' EXIT
# Both builds go into folders of their own, with a venv's pip.
use_venv build/venv-tools
pip_install python3 --no-deps --target "$work/base" "$work/base-tree"
pip_install python3 --no-deps --target "$work/tree" .

for side in base tree; do
  python3 tools/stem_word_lists.py --korvel "$work/$side" "$work/$side-stems" >/dev/null
done

compare_stem_folders "$work/base-stems" "$work/tree-stems" "the working tree against $base"
