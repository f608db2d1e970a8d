#!/usr/bin/env bash
# Runs every test of korvel on this machine: the C++ unit tests (CTest) and
# the Python tests (pytest) against a fresh install of the package. It first
# installs what the tests need, so it works on a freshly set-up machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# System packages: GoogleTest and the JSON reader used by the Unicode test.
bash tools/install_debian_packages.sh libgtest-dev nlohmann-json3-dev
python3 -m pip install -q -r tests/requirements.txt

echo "== C++ unit tests"
cmake --preset tests >/dev/null
cmake --build --preset tests --parallel
ctest --preset tests --progress

echo "== installing korvel"
python3 -m pip install -q --force-reinstall --no-deps . -Ccmake.define.KORVEL_WERROR=ON

echo "== Python tests"
KORVEL_PROBE_DIR="$PWD/build/tests/tests" python3 -m pytest -q tests/python "$@"
