#!/usr/bin/env bash
# Runs the Python tests on one interpreter, in a venv of its own: makes the
# venv VENV_DIR (relative to the clone, or absolute) unless it is there,
# installs the test requirements and korvel (built from this checkout)
# into it, builds the probe extension for it, and runs pytest with the
# venv's python, the venv not activated. The rest of the arguments go to
# pytest; tests marked thirdparty run only with --thirdparty, which also
# installs the pinned engines and libraries (tests/requirements-thirdparty.txt)
# and makes a second venv, VENV_DIR-spark-newest, for the Spark recipe with
# the newest pandas and pyspark (tests/requirements-spark-newest.txt).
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
requirements=(-r tests/requirements.txt)
markers=(-m "not thirdparty")
if [ "$thirdparty" = 1 ]; then
  requirements+=(-r tests/requirements-thirdparty.txt)
  markers=()
fi
pip_install "$run" "${requirements[@]}"

# korvel from this checkout, as a wheel built once and installed afresh.
wheels=build/suite-wheels/$name
rm -rf "$wheels"
"$run" -m pip wheel -q --disable-pip-version-check --no-deps -w "$wheels" . --config-settings=cmake.define.KORVEL_WERROR=ON
pip_install "$run" --force-reinstall --no-deps "$wheels"/korvel-*.whl

if [ "$thirdparty" = 1 ]; then
  newest=$(make_venv "$python" "$venv-spark-newest")
  pip_install "$newest" -r tests/requirements-spark-newest.txt
  pip_install "$newest" --force-reinstall --no-deps "$wheels"/korvel-*.whl
  export KORVEL_SPARK_NEWEST_PYTHON=$newest
fi

probe=build/probe-$name
cmake --fresh -S . -B "$probe" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_PYTHON_MODULE=OFF \
  -DKORVEL_PROBE=ON -DKORVEL_WERROR=ON -DPython_EXECUTABLE="$run" >/dev/null
cmake --build "$probe" --parallel >/dev/null

export KORVEL_PROBE_DIR=$PWD/$probe/tests/probe
if compgen -G "dist/korvel-*.whl" >/dev/null; then
  export KORVEL_WHEELHOUSE=$PWD/dist
fi
echo "== Python $("$run" -c 'import sys; print(sys.version.split()[0])') tests ($python, in $venv)"
"$run" -m pytest -q -rs "${markers[@]}" tests/python "$@"
