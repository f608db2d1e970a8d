#!/usr/bin/env bash
# Runs the Python tests on CPython MINOR (3.14 or 3.15), which the host's
# Debian does not have, in the Debian testing chroot of
# tools/testing_chroot.sh (made first when missing): in a venv inside the
# chroot, with this machine's stable-ABI wheel from dist/ installed from a
# folder away from the tree, and a probe built there for it. Then the corpus
# stems in both modes must equal the reference stems (tools/lib.sh). Where
# the chroot cannot be made here (no root, no debootstrap, too little disk),
# it is recorded as not run; under CI=true that fails. The rest of the
# arguments go to pytest.
#
#     bash tests/run_chroot_python.sh MINOR [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
minor=${1:?usage: $0 MINOR [PYTEST_ARGS...]}
shift

wheel=$(ls "$KORVEL_DIST"/korvel-*-cp311-abi3-manylinux*_"$(uname -m)".whl 2>/dev/null | head -n 1 || true)
if [ -z "$wheel" ]; then
  echo "run_chroot_python: no stable-ABI wheel in dist/: run tools/build_wheel_abi3.sh first" >&2
  exit 1
fi
status=0
bash tools/testing_chroot.sh make || status=$?
if [ "$status" = 2 ]; then
  not_run "the Python tests on $minor" "the Debian testing chroot cannot be made here (see above)" || exit 1
  exit 0
elif [ "$status" != 0 ]; then
  exit "$status"
fi
chroot_dir=$(bash tools/testing_chroot.sh dir)

# A fresh copy of the tree's files, and the wheels in a folder of their own.
# A folder of its own, so that 3.14 and 3.15 can run at once.
work=$chroot_dir/work-$minor
run_as_root rm -rf "$work"
run_as_root mkdir -p "$work/korvel" "$work/wheels"
copy_tree_as_root "$work/korvel"
run_as_root cp "$KORVEL_DIST"/korvel-*.whl "$work/wheels/"

# What runs inside the chroot: the venv, the wheel, the probe, the tests,
# the corpus stems; with the same helpers as on the host.
inside='set -euo pipefail
minor=$1 wheel=$2
shift 2
cd "/work-$minor/korvel"
source tools/lib.sh
venv=/root/venv-$minor
run=$(make_venv "python$minor" "$venv")
"$run" -c "import sys; print(\"== Python\", sys.version.split()[0], \"in Debian testing (\" + sys.executable + \")\")"
pip_install "$run" -r requirements/tests.txt
pip_install "$run" --force-reinstall --no-deps --no-index "/work-$minor/wheels/$wheel"
build_probe "$run" "/root/probe-$minor"
status=0
KORVEL_PROBE_DIR=/root/probe-$minor/tests/probe KORVEL_WHEELHOUSE=/work-$minor/wheels \
  run_pytest "$run" -m "not thirdparty" "$@" || status=1
"$run" tools/stem_word_lists.py "/work-$minor/stems" >/dev/null
exit "$status"'
status=0
bash tools/testing_chroot.sh run bash -c "$inside" - "$minor" "$(basename "$wheel")" "$@" || status=$?

stems=build/stems/chroot-$minor
rm -rf "$stems"
mkdir -p "$stems"
if run_as_root test -d "$work/stems"; then
  run_as_root tar -C "$work/stems" -cf - . | tar -C "$stems" -xf -
  compare_stem_folders "$(reference_stems)" "$stems" "$minor" || status=1
else
  echo "stems on $minor: none were written" >&2
  status=1
fi
exit "$status"
