#!/usr/bin/env bash
# Runs the Python tests on one interpreter, in a venv of its own: makes the
# venv VENV_DIR (relative to the clone, or absolute) unless it is there,
# installs the test requirements and korvel into it, builds the probe
# extension for it, runs pytest with the venv's python (the venv not
# activated), and then checks that the corpus stems on this interpreter
# equal the reference stems (tools/lib.sh: reference_stems).
#
# korvel is the wheel in dist/ that this interpreter takes (the stable-ABI
# wheel, or the free-threaded one), when it is as new as the sources, and
# otherwise a wheel built from this checkout. The rest of the arguments go to
# pytest; tests marked thirdparty run only with --thirdparty, which also
# installs the pinned engines and libraries (requirements/thirdparty.txt)
# and makes a second venv, VENV_DIR-spark-newest, for the Spark recipe with
# the newest pandas and pyspark (requirements/spark-newest.txt).
#
#     bash tests/run_python_suite.sh [--thirdparty] PYTHON VENV_DIR [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
private_tmpdir

thirdparty=0
if [ "${1:-}" = "--thirdparty" ]; then
  thirdparty=1
  shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--thirdparty] PYTHON VENV_DIR [PYTEST_ARGS...]" >&2; exit 2; }
python=$1 venv=$2
shift 2
case "$venv" in /*) ;; *) venv=$PWD/$venv ;; esac
name=$(basename "$venv")

run=$(make_venv "$python" "$venv")
requirements=(-r requirements/tests.txt)
markers=(-m "not thirdparty")
if [ "$thirdparty" = 1 ]; then
  requirements+=(-r requirements/thirdparty.txt)
  markers=()
fi
pip_install "$run" "${requirements[@]}"

wheel=$(fresh_wheel_for "$run")
if [ -z "$wheel" ]; then
  echo "(no wheel in dist/ for this interpreter as new as the sources: building one from the tree)"
  wheels=build/suite-wheels/$name
  rm -rf "$wheels"
  build_wheel "$run" "$wheels" . --config-settings=cmake.define.KORVEL_WERROR=ON
  wheel=$(ls "$wheels"/korvel-*.whl)
fi
pip_install "$run" --force-reinstall --no-deps "$wheel"

if [ "$thirdparty" = 1 ]; then
  newest=$(make_venv "$python" "$venv-spark-newest")
  pip_install "$newest" -r requirements/spark-newest.txt
  pip_install "$newest" --force-reinstall --no-deps "$wheel"
  export KORVEL_SPARK_NEWEST_PYTHON=$newest
fi

probe=build/probe-$name
build_probe "$run" "$probe"
export KORVEL_PROBE_DIR=$PWD/$probe/tests/probe
if compgen -G "$KORVEL_DIST/korvel-*.whl" >/dev/null; then
  export KORVEL_WHEELHOUSE=$KORVEL_DIST
fi
echo "== Python $("$run" -c 'import sys; print(sys.version.split()[0])') tests ($python, in $venv, $(basename "$wheel"))"
run_pytest "$run" "${markers[@]}" "$@"

stems=build/stems/$name
"$run" tools/stem_word_lists.py "$stems" >/dev/null
compare_stem_folders "$(reference_stems)" "$stems" "$name"
