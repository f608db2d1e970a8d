#!/usr/bin/env bash
# The README's test command. Without arguments it runs the host tier, with
# --all the full tier, as CI does (both described in CONTRIBUTING.md, "Test
# tiers"). Every step, what it needs and its tier are listed in
# tests/steps.py (`--list`); arguments after `--` go to every pytest run. It installs the Debian packages the steps need
# when it can (as root or through `sudo -n`), and otherwise stops at once
# with the one apt-get line to run as root.
#
#     bash tests/run_all.sh [--all] [-- PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
private_tmpdir
python=$(command -v python3 || oldest_python) || exit 1
"$python" tests/steps.py "$@"
