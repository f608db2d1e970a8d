#!/usr/bin/env bash
# Runs every test of korvel on this machine: the C++ unit tests (CTest) once,
# then the Python tests (pytest) on CPython 3.11 and on every later CPython
# that pyenv has, each against a fresh install of the package and a probe
# extension built for that interpreter. The recipes' third-party engines
# run on 3.11 only. It first installs what the tests need, so it works on a
# freshly set-up machine. Arguments are passed to every pytest run.
set -euo pipefail
cd "$(dirname "$0")/.."

# System packages: GoogleTest and the JSON reader used by the Unicode test,
# binutils for reading the built library, Java for Spark.
bash tools/install_debian_packages.sh libgtest-dev nlohmann-json3-dev binutils openjdk-17-jre-headless xz-utils
mapfile -t pythons < <(bash tools/find_pythons.sh)
[ ${#pythons[@]} -gt 0 ] || exit 1  # find_pythons.sh has said why
python311=${pythons[0]}
"$python311" -m pip install -q --root-user-action=ignore -r tests/requirements.txt -r tests/requirements-thirdparty.txt

echo "== C++ unit tests"
cmake --preset tests -DPython_EXECUTABLE="$python311" >/dev/null
cmake --build --preset tests --parallel
ctest --preset tests --progress

echo "== the portable wheel"
bash tools/build_wheels.sh >build/build_wheels.log 2>&1 || { cat build/build_wheels.log; exit 1; }
ls dist/

failed=()
for python in "${pythons[@]}"; do
  minor=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
  echo "== Python $minor tests ($python)"
  if [ "$minor" = "3.11" ]; then
    # The interpreter the README installs into, and the probe that the C++
    # tests' build made for it.
    run=$python
    markers=()
    probe=build/tests/tests/probe
  else
    venv=build/venv-$minor
    [ -x "$venv/bin/python" ] || "$python" -m venv "$venv"
    run=$PWD/$venv/bin/python
    "$run" -m pip install -q -r tests/requirements.txt
    markers=(-m "not thirdparty")
    cmake --fresh -S . -B "build/probe-$minor" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_PYTHON_MODULE=OFF \
      -DKORVEL_PROBE=ON -DKORVEL_WERROR=ON -DPython_EXECUTABLE="$run" >/dev/null
    cmake --build "build/probe-$minor" --parallel >/dev/null
    probe=build/probe-$minor/tests/probe
  fi
  "$run" -m pip install -q --force-reinstall --no-deps . -Ccmake.define.KORVEL_WERROR=ON
  KORVEL_PROBE_DIR="$PWD/$probe" KORVEL_WHEELHOUSE="$PWD/dist" \
    "$run" -m pytest -q "${markers[@]}" tests/python "$@" || failed+=("$minor")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Python tests failed on: ${failed[*]}" >&2
  exit 1
fi
