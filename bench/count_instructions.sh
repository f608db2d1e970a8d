#!/usr/bin/env bash
# Counts the instructions a token that korvel.stem costs from Python, net of
# the loop, beside the frozen floor and today's floor, under callgrind
# (bench/count_instructions.py has the method).
#
#     bash bench/count_instructions.sh [TOKEN_FILE] [--utf8 cached|fresh|both] [--json OUT]
#
# (the token file by default bench/data/hr-sample-tokens.txt; every argument
# goes to bench/count_instructions.py).
#
# It installs what it needs, as bench/run.sh does and into the same venv:
# Debian's valgrind, and korvel itself, built from this checkout every time;
# it builds both floors with the bench preset. To count another build, run
# bench/count_instructions.py with --python naming a venv where it is
# installed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_debian_packages.sh valgrind libbenchmark-dev libstemmer-dev
source tools/lib.sh
use_venv build/venv-bench
# Always this checkout, never an older install that happens to be there.
pip_install python3 --force-reinstall --no-deps .

cmake --preset bench >/dev/null
cmake --build --preset bench --target korvel_frozen_floor korvel_floor >/dev/null

python3 bench/count_instructions.py --floor-dir build/bench/bench "$@"
