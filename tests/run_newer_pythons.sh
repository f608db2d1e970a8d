#!/usr/bin/env bash
# Runs the Python tests on the CPython builds that the host's Debian does
# not have, after the wheels are in dist/ (tools/build_wheels.sh):
#
# - CPython 3.14 and 3.15, in the Debian testing chroot of
#   tools/testing_chroot.sh: each in a venv inside the chroot, with the
#   stable-ABI wheel from dist/ installed from a folder away from the
#   tree, and a probe built there for it;
# - free-threaded CPython 3.13 (3.13t), on the host: korvel built from the
#   tree for it, in build/venv-3.13t.
#
# On each, the corpus is stemmed in both modes and compared with the stems
# that CPython 3.11 gives with the same wheel. Where the chroot or the
# free-threaded interpreter cannot be made here (no root, no debootstrap,
# too little disk, no python-build), that part is recorded as not run;
# under CI=true it fails. Arguments are passed to every pytest run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

failed=()
abi3_wheel=$(ls dist/korvel-*-cp311-abi3-*"_$(uname -m)".whl 2>/dev/null | head -n 1 || true)
if [ -z "$abi3_wheel" ]; then
  echo "run_newer_pythons: no stable-ABI wheel in dist/: run tools/build_wheels.sh first" >&2
  exit 1
fi

# The stems that 3.11 gives with the stable-ABI wheel: what every newer
# interpreter must give too.
stems_311=""
if [ -d ../shared/corpus ]; then
  oldest=$(oldest_python) || exit 1
  venv_311=$(make_venv "$oldest" build/venv-stems-3.11)
  "$venv_311" -m pip install -q --force-reinstall --no-deps --no-index "$abi3_wheel"
  stems_311=build/stems-3.11
  rm -rf "$stems_311"
  "$venv_311" tools/stem_word_lists.py "$stems_311" ../shared/corpus >/dev/null
else
  not_run "the corpus comparison on newer Pythons" "../shared/corpus is missing" || exit 1
fi

compare_stems() {  # NAME DIR: the stems in DIR against 3.11's
  [ -n "$stems_311" ] || return 0
  if diff -rq "$stems_311" "$2" >/dev/null; then
    echo "stems on $1: identical to 3.11's ($(cat "$2"/* | wc -l) stems)"
  else
    diff -rq "$stems_311" "$2" | head -5 >&2
    echo "stems on $1: differ from 3.11's" >&2
    failed+=("$1 (stems)")
  fi
}

# --- 3.14 and 3.15, in the testing chroot
# What runs inside the chroot for one interpreter: its venv, the wheel, the
# probe, the tests, the corpus stems.
IN_CHROOT='set -euo pipefail
minor=$1
shift
venv=/root/venv-$minor
[ -x "$venv/bin/python" ] || "python$minor" -m venv "$venv"
"$venv/bin/python" -c "import sys; print(\"== Python\", sys.version.split()[0], \"in Debian testing (\" + sys.executable + \")\")"
"$venv/bin/python" -m pip install -q -r /work/korvel/tests/requirements.txt
# The wheel, from a folder away from the tree.
"$venv/bin/python" -m pip install -q --force-reinstall --no-deps --no-index /work/wheels/korvel-*-cp311-abi3-*"_$(uname -m)".whl
cmake --fresh -S /work/korvel -B "/root/probe-$minor" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_PYTHON_MODULE=OFF -DKORVEL_PROBE=ON -DKORVEL_WERROR=ON -DPython_EXECUTABLE="$venv/bin/python" >/dev/null
cmake --build "/root/probe-$minor" >/dev/null
cd /work/korvel
status=0
KORVEL_PROBE_DIR="/root/probe-$minor/tests/probe" KORVEL_WHEELHOUSE=/work/wheels \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider -m "not thirdparty" tests/python "$@" || status=1
if [ -d /work/shared/corpus ]; then
  rm -rf "/work/stems-$minor"
  "$venv/bin/python" tools/stem_word_lists.py "/work/stems-$minor" /work/shared/corpus >/dev/null
fi
exit "$status"'

chroot_status=0
bash tools/testing_chroot.sh make || chroot_status=$?
if [ "$chroot_status" = 2 ]; then
  not_run "the Python tests on 3.14 and 3.15" "the Debian testing chroot cannot be made here (see above)" || exit 1
elif [ "$chroot_status" != 0 ]; then
  failed+=("the testing chroot")
else
  chroot_dir=$(bash tools/testing_chroot.sh dir)
  # A fresh copy of the tree's files, the corpus beside it, and the wheels
  # in a folder of their own.
  run_as_root rm -rf "$chroot_dir/work"
  run_as_root mkdir -p "$chroot_dir/work/korvel" "$chroot_dir/work/wheels"
  git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' _ {} |
    tar --null -T - -cf - | run_as_root tar -C "$chroot_dir/work/korvel" -xf -
  # (-h: the corpus folder may be a link, as it is beside a copy of the clone.)
  [ -d ../shared ] && tar -C .. -chf - shared | run_as_root tar -C "$chroot_dir/work" -xf -
  run_as_root cp dist/korvel-*.whl "$chroot_dir/work/wheels/"
  for minor in 3.14 3.15; do
    bash tools/testing_chroot.sh run bash -c "$IN_CHROOT" _ "$minor" "$@" || failed+=("$minor")
    if [ -n "$stems_311" ]; then
      rm -rf "build/stems-$minor"
      mkdir -p "build/stems-$minor"
      if run_as_root test -d "$chroot_dir/work/stems-$minor"; then
        run_as_root tar -C "$chroot_dir/work/stems-$minor" -cf - . | tar -C "build/stems-$minor" -xf -
        compare_stems "$minor" "build/stems-$minor"
      else
        echo "stems on $minor: none were written" >&2
        failed+=("$minor (stems)")
      fi
    fi
  done
fi

# --- free-threaded 3.13, on the host
if ! python_ft=$(bash tools/build_free_threaded_python.sh); then
  not_run "the Python tests on free-threaded 3.13" "no free-threaded CPython could be made here (see above)" || exit 1
else
  # mypy's newest releases need packages that have no free-threaded wheels
  # yet; pip then falls back to a mypy that does not need them.
  PIP_ONLY_BINARY=ast-serialize,librt bash tests/run_python_suite.sh "$python_ft" build/venv-3.13t "$@" ||
    failed+=("3.13t")
  if [ -n "$stems_311" ]; then
    rm -rf build/stems-3.13t
    build/venv-3.13t/bin/python tools/stem_word_lists.py build/stems-3.13t ../shared/corpus >/dev/null
    compare_stems 3.13t build/stems-3.13t
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "newer Pythons: failed on ${failed[*]}" >&2
  exit 1
fi
