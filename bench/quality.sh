#!/usr/bin/env bash
# Measures how well korvel stems, against the Croatian lemma list of spaCy's
# lookups data, beside Snowball's Serbian stemmer and two baselines, and
# prints the tables (see bench/quality.py). It is for measuring, not a test.
#
#     bash bench/quality.sh [ARGUMENTS OF bench/quality.py]
#
# It installs what it needs: spacy-lookups-data (the gold), PyStemmer, and
# korvel itself from this checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

# Into a venv under build/, first on PATH from here on.
source tools/lib.sh
use_venv build/venv-bench
pip_install python3 -r requirements/quality.txt
pip_install python3 --force-reinstall --no-deps .
# The command, as the saved figures name it.
KORVEL_QUALITY_COMMAND="bash bench/quality.sh${*:+ $*}" python3 bench/quality.py "$@"
