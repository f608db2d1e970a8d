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

python3 -m pip install -q --root-user-action=ignore "spacy-lookups-data==1.0.5" "PyStemmer==3.1.0"
python3 -m pip install -q --root-user-action=ignore --force-reinstall --no-deps .
python3 bench/quality.py "$@"
