#!/usr/bin/env bash
# Runs the Python tests on one interpreter, wherever it runs, in the same
# sequence for each: a venv of its own, the test requirements, the wheel
# in dist/ that it takes, the probe extension built for it, pytest with the
# venv's python (the venv not activated), and the corpus stems it gives in
# both modes, which must equal the reference stems (tools/lib.sh:
# reference_stems). Every step of tests/steps.py that runs the Python tests
# runs them through this script; only how the interpreter is reached
# differs (--on):
#
#   host    PYTHON is a path, or a name on PATH (the default);
#   chroot  PYTHON is a name in the Debian testing chroot: a fresh copy of
#           the tree, the wheels and the reference stems goes into the
#           chroot, and this script runs there on it, --on host;
#   qemu    PYTHON is a name in the arm64 sysroot's /usr/bin, run under
#           qemu: the host's pip installs the aarch64 wheels of the
#           requirements into the venv for the sysroot's platform (pip under
#           emulation is many times slower and installs the same files), the
#           probe is the one the aarch64-cpp step cross-built, and the tests
#           that cannot hold under emulation say so (KORVEL_EMULATED);
#   musl    PYTHON is a musl CPython: the host's pip fetches the musllinux
#           wheels of the requirements into a folder that the musl pip
#           installs from (the musl CPython has no ssl to reach the index),
#           and the probe and the source builds use zig's C++ for musl.
#
# PYTHON may be made:STEP, the interpreter that the step STEP made in the
# cache folder. What another step makes (the wheel, the interpreter, the
# chroot, the sysroot) is never made here: without it the script names the
# step to run first. The rest of the arguments go to pytest; tests marked
# thirdparty run only with --thirdparty, which also installs the pinned
# engines and libraries (requirements/thirdparty.txt) and, on the host,
# makes a second venv, VENV_DIR-spark-newest, for the Spark recipe with the
# newest pandas and pyspark (requirements/spark-newest.txt). --no-stems
# leaves the stems out, and --stems-only runs them alone, in the venv that a
# run before made.
#
#     bash tests/run_python_suite.sh [--thirdparty] [--on host|chroot|qemu|musl]
#         [--no-stems | --stems-only] PYTHON VENV_DIR [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
private_tmpdir

usage="usage: $0 [--thirdparty] [--on host|chroot|qemu|musl] [--no-stems | --stems-only] PYTHON VENV_DIR [PYTEST_ARGS...]"
thirdparty=() where=host parts=(tests stems)
while [ $# -gt 0 ]; do
  case "$1" in
    --thirdparty) thirdparty=(--thirdparty) ;;
    --on) where=${2:?$usage} && shift ;;
    --no-stems) parts=(tests) ;;
    --stems-only) parts=(stems) ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
python=$1 venv=$2
shift 2
case "$venv" in /*) ;; *) venv=$PWD/$venv ;; esac
name=$(basename "$venv")
requirements=(requirements/tests.txt)
[ ${#thirdparty[@]} = 0 ] || requirements+=(requirements/thirdparty.txt)
case "$python" in made:*) python=$(prepared "${python#made:}") || exit 1 ;; esac

# --- how the interpreter is reached: each sets up what the sequence below uses

# In the chroot: this script, --on host, on a fresh copy of the tree. A
# folder of its own a venv, so that 3.14 and 3.15 can run at once.
if [ "$where" = chroot ]; then
  chroot_tool=(bash tools/testing_chroot.sh)
  chroot_dir=$("${chroot_tool[@]}" dir)
  work=/work/$name
  tree_into_root "$chroot_dir$work"
  run_as_root mkdir -p "$chroot_dir$work/wheels"
  run_as_root cp "$KORVEL_DIST"/korvel-*.whl "$chroot_dir$work/wheels/"
  # Not exec: the EXIT trap removes this run's temporary folder.
  status=0
  "${chroot_tool[@]}" run env KORVEL_DIST="$work/wheels" KORVEL_REFERENCE_STEMS="$work/reference-stems" \
    bash "$work/korvel/tests/run_python_suite.sh" "${thirdparty[@]}" "$python" "/root/$name" "$@" || status=$?
  exit "$status"
fi

pytest_environment=() probe_options=() host_pip=()
case "$where" in
  host)
    venv_python() { make_venv "$python" "$venv"; }
    install_requirements() { pip_install "$run" "${requirements[@]/#/-r}"; }
    install_wheel() { pip_install "$run" --force-reinstall --no-deps "$wheel"; }
    ;;
  qemu)
    use_aarch64_sysroot || exit 1
    python=$KORVEL_AARCH64_SYSROOT/usr/bin/$python
    # The host's CMake and Ninja, from the venv the wheel was built in, for
    # the tests that build korvel from source, which cross-build it.
    [ -x build/venv-aarch64-wheel/bin/python ] || run_first wheel-aarch64 "its build venv (build/venv-aarch64-wheel)" || exit 1
    host_pip=(build/venv-aarch64-wheel/bin/python -m pip)
    PATH=$PWD/build/venv-aarch64-wheel/bin:$PATH
    pytest_environment=(KORVEL_EMULATED=qemu-user SKBUILD_CMAKE_TOOLCHAIN_FILE=$PWD/tools/aarch64-toolchain.cmake)
    [ -d build/aarch64-tests/tests/probe ] || run_first aarch64-cpp "the cross-built probe (build/aarch64-tests)" || exit 1
    site=$venv/lib/python3.11/site-packages
    # The venv without pip: the host's pip fills it; the tests that need pip
    # make venvs of their own.
    venv_python() {
      [ -x "$venv/bin/python" ] || "$python" -m venv --without-pip "$venv"
      echo "$venv/bin/python"
    }
    # PySpark comes only as source, pure Python: the host builds its wheel
    # first. pip takes a platform tag as it is: every glibc that the
    # sysroot's can stand in for is named.
    install_requirements() {
      local glibc_minor minor platforms=() host311 wheelhouse=$TMPDIR/aarch64-wheelhouse
      glibc_minor=$("$python" -c 'import platform; print(platform.libc_ver()[1].split(".")[1])')
      for ((minor = 17; minor <= glibc_minor; minor++)); do
        platforms+=(--platform "manylinux_2_${minor}_aarch64")
      done
      if [ ${#thirdparty[@]} != 0 ]; then
        "${host_pip[@]}" wheel -q --no-deps -w "$wheelhouse" "$(grep -i '^pyspark==' requirements/thirdparty.txt)"
      fi
      "${host_pip[@]}" install -q --disable-pip-version-check --no-compile --only-binary=:all: "${platforms[@]}" \
        --platform manylinux2014_aarch64 --python-version 3.11 --implementation cp --abi cp311 --abi abi3 \
        --abi none --find-links "$wheelhouse" --target "$site" "${requirements[@]/#/-r}"
      # Bytecode written natively: any CPython 3.11 writes the same files.
      host311=$(oldest_python)
      if [ "$(python_minor "$host311")" = 3.11 ]; then
        "$host311" -m compileall -q -j0 "$site" >/dev/null || true
      fi
    }
    install_wheel() {
      rm -rf "$site"/korvel*
      "${host_pip[@]}" install -q --disable-pip-version-check --no-deps --no-compile --only-binary=:all: \
        --platform manylinux2014_aarch64 --python-version 3.11 --implementation cp --abi abi3 --target "$site" "$wheel"
    }
    ;;
  musl)
    # The host's CMake and Ninja, and the zig wrappers' build venv, for the
    # probe and for the tests that build korvel from source (scikit-build-core
    # takes CMake and Ninja from PATH), with zig's C++ for musl.
    toolchain=$PWD/build/musl-toolchain/toolchain.cmake
    [ -f "$toolchain" ] || run_first wheel-musl "zig's toolchain for musl ($toolchain)" || exit 1
    [ -x build/venv-musl-wheel/bin/python ] || run_first wheel-musl "its build venv (build/venv-musl-wheel)" || exit 1
    host_pip=(build/venv-musl-wheel/bin/python -m pip)
    PATH=$PWD/build/venv-musl-wheel/bin:$PATH
    probe_options=(--toolchain "$toolchain")
    wheelhouse=$venv-wheelhouse
    pytest_environment=(SKBUILD_CMAKE_TOOLCHAIN_FILE=$toolchain PIP_NO_INDEX=1 PIP_FIND_LINKS=$wheelhouse)
    # The test requirements, and the build backend for the tests that build
    # korvel from source.
    backend=$(grep '^scikit-build-core==' requirements/wheels.txt)
    venv_python() { make_venv "$python" "$venv"; }
    install_requirements() {
      rm -rf "$wheelhouse"
      "${host_pip[@]}" download -q --disable-pip-version-check --only-binary=:all: \
        --platform musllinux_1_2_x86_64 --platform musllinux_1_1_x86_64 \
        --python-version 3.11 --implementation cp --abi cp311 --abi abi3 --abi none \
        -d "$wheelhouse" "${requirements[@]/#/-r}" "$backend"
      pip_install "$run" --no-index --find-links "$wheelhouse" "${requirements[@]/#/-r}"
    }
    install_wheel() { pip_install "$run" --no-index --force-reinstall --no-deps "$wheel"; }
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
export PATH

# --- the sequence, the same for each

# The venv and its requirements, installed again only when the requirement
# files, the interpreter or the platform have changed since (a stamp in the
# venv).
stamp=$(cat "${requirements[@]}" <(echo "$where $python ${backend:-} ${KORVEL_AARCH64_SYSROOT:-}") | sha256sum | cut -c1-16)
if [[ " ${parts[*]} " == *" tests "* ]]; then
  if [ "$(cat "$venv/.korvel-requirements" 2>/dev/null)" != "$stamp" ]; then
    start=$SECONDS
    rm -rf "$venv"
    run=$(venv_python)
    install_requirements
    echo "$stamp" >"$venv/.korvel-requirements"
    echo "   (the test requirements installed: $((SECONDS - start)) s)"
  fi
fi
if [ ! -x "$venv/bin/python" ]; then
  echo "no venv $venv: the run of the Python tests that comes first here makes it" >&2
  exit 1
fi
run=$(venv_python)

if [[ " ${parts[*]} " == *" tests "* ]]; then
  wheel=$(fresh_wheel_for "$run") || exit 1
  install_wheel

  if [ "$where" = host ] && [ ${#thirdparty[@]} != 0 ]; then
    newest=$(make_venv "$python" "$venv-spark-newest")
    pip_install "$newest" -r requirements/spark-newest.txt
    pip_install "$newest" --force-reinstall --no-deps "$wheel"
    export KORVEL_SPARK_NEWEST_PYTHON=$newest
  fi

  if [ "$where" = qemu ]; then
    probe=$PWD/build/aarch64-tests
  else
    probe=$PWD/build/probe-$name
    build_probe "$run" "$probe" "${probe_options[@]}"
  fi
  if compgen -G "$KORVEL_DIST/korvel-*.whl" >/dev/null; then
    pytest_environment+=(KORVEL_WHEELHOUSE=$KORVEL_DIST)
  fi
  markers=(-m "not thirdparty")
  [ ${#thirdparty[@]} = 0 ] || markers=()
  echo "== Python $("$run" -c 'import sys; print(sys.version.split()[0])') tests ($python $where, in $venv," \
    "$(basename "$wheel"))"
  (
    export KORVEL_PROBE_DIR="$probe/tests/probe" "${pytest_environment[@]}"
    run_pytest "$run" "${markers[@]}" "$@"
  )
fi

if [[ " ${parts[*]} " == *" stems "* ]]; then
  echo "== the corpus stems on $python ($where) against the reference stems"
  stems=build/stems/$name
  rm -rf "$stems"
  "$run" tools/stem_word_lists.py "$stems" >/dev/null
  compare_stem_folders "$(reference_stems)" "$stems" "$name"
fi
