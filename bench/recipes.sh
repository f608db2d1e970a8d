#!/usr/bin/env bash
# Prints the figures docs/recipes.md gives for its process-pool and
# distinct-tokens recipes (see bench/recipes.py), on the running text of the
# committed corpus (tests/data). It is for measuring, not a test.
#
#     bash bench/recipes.sh [ARGUMENTS OF bench/recipes.py]
#
# It installs what it needs into a venv under build/: polars, as the tests
# pin it, and korvel itself from this checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_BENCH_COMMAND="bash bench/recipes.sh $*"
source tools/lib.sh
use_venv build/venv-bench
pip_install python3 -r requirements/bench.txt
pip_install python3 --force-reinstall --no-deps .
python3 bench/recipes.py "$@"
