#!/usr/bin/env bash
# Measures how well korvel stems, against two Croatian lemma golds (the
# lemma list of spaCy's lookups data, and a second one built here from
# Apertium's Serbo-Croatian morphology), beside Snowball's Serbian stemmer,
# two lemmatizers and baselines, and prints the tables (see
# bench/quality.py). It is for measuring, not a test.
#
#     bash bench/quality.sh [ARGUMENTS OF bench/quality.py]
#
# It installs what it needs: the Debian packages apertium-hbs-eng (the
# second gold's lexicon) and lttoolbox-dev (lt-print, which lists it),
# spacy-lookups-data (the first gold), PyStemmer, simplemma, bm25s, and
# korvel itself from this checkout. The second gold is built into
# build/second-gold/ (bench/second_gold.py); tests/data/NOTICE.md gives its
# source and licence.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_debian_packages.sh --no-install-recommends apertium-hbs-eng lttoolbox-dev
# Into a venv under build/, first on PATH from here on.
source tools/lib.sh
use_venv build/venv-bench
pip_install python3 -r requirements/quality.txt
pip_install python3 --force-reinstall --no-deps .

generator=/usr/share/apertium/apertium-hbs-eng/eng-hbs_HR.autogen.bin
second_gold=build/second-gold/hr-apertium-hbs.json.gz
lt-print "$generator" | python3 bench/second_gold.py "$second_gold"
# The command, as the saved figures name it.
KORVEL_QUALITY_COMMAND="bash bench/quality.sh${*:+ $*}" python3 bench/quality.py --second-gold "$second_gold" "$@"
