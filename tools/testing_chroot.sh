#!/usr/bin/env bash
# Debian chroots in the cache folder, made with debootstrap from the mirror
# the host's apt already uses:
#   - the Debian testing chroot (the default), for the CPython releases that
#     the host's Debian does not package (3.14 and 3.15 today);
#   - with --debian-13, a Debian 13 (trixie) root, where the Debian 13 step
#     builds and tests korvel with that release's compilers and python3, as
#     its ordinary user korvel (made with the root).
#
#     bash tools/testing_chroot.sh [--debian-13] make    # makes it, or brings it up to date
#                                  (the steps chroot and debian-13-root of tests/steps.py)
#     bash tools/testing_chroot.sh [--debian-13] run CMD...   # runs CMD in it, as root
#     bash tools/testing_chroot.sh [--debian-13] dir     # prints where it is, once made
#
# It needs root (directly or through `sudo -n`), debootstrap and about 3 GB
# of free disk to be made (less to be brought up to date); where one is
# missing, `make` says which and records the chroot as not run (tools/lib.sh:
# not_run). The mirror is read from the host's sources at
# run time; the host's sources are never changed. Testing's Release files
# may be past their expiry date on that mirror, so inside the chroots their
# dates are not checked (their signatures are).
#
# Each `make` and `run` mounts /proc, /dev, /dev/pts and /dev/shm in a
# mount namespace of its own, so that two at once (the 3.14 and 3.15 steps)
# neither share nor unmount each other's mounts, and the kernel removes
# them when it ends, whatever way it ends. `make` checks that two runs at
# once keep them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

which=()
if [ "${1:-}" = --debian-13 ]; then
  which=(--debian-13)
  shift
fi
if [ ${#which[@]} = 0 ]; then
  NAME="testing chroot"
  STEP=chroot
  CHROOT=$KORVEL_CACHE/chroot/debian-testing
  SUITE=testing
  PACKAGES=(ca-certificates python3.14 python3.14-dev python3.14-venv python3.15 python3.15-dev python3.15-venv
    g++ cmake ninja-build binutils xz-utils)
  PYTHONS=(python3.14 python3.15)
  USER_NAME=
else
  NAME="Debian 13 root"
  STEP=debian-13-root
  CHROOT=$KORVEL_CACHE/chroot/debian-13
  SUITE=trixie
  # Its default compilers (g++ 14, clang 19), its g++-12 (12.4), what the
  # C++ tests and the fuzz build need, and its python3 with headers and venv.
  PACKAGES=(ca-certificates g++ g++-12 clang libclang-rt-dev cmake ninja-build libgtest-dev nlohmann-json3-dev
    binutils xz-utils python3 python3-dev python3-venv)
  PYTHONS=(python3)
  USER_NAME=korvel
fi
NEEDED_DISK_KB=$((3 * 1024 * 1024))
# Once made, an update adds at most a few packages' worth.
UPDATE_DISK_KB=$((512 * 1024))

mounted=()
unmount_all() {
  local point
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    point=${mounted[i]}
    run_as_root umount "$point" 2>/dev/null || run_as_root umount -l "$point" || true
  done
  mounted=()
}

mount_into() {
  local point=$CHROOT$2
  mountpoint -q "$point" && return 0
  run_as_root mkdir -p "$point"
  run_as_root mount "${@:3}" "$1" "$point"
  mounted+=("$point")
}

mount_all() {
  trap unmount_all EXIT
  trap 'exit 130' INT TERM
  mount_into proc /proc -t proc
  mount_into /dev /dev --bind
  mount_into devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
  mount_into tmpfs /dev/shm -t tmpfs
}

in_chroot() {
  run_as_root env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    ${CI:+CI=$CI} chroot "$CHROOT" "$@"
}

check_can_make() {
  if ! have_root; then
    echo "$NAME: needs root or sudo without a password" >&2
    return 2
  fi
  bash tools/install_debian_packages.sh debootstrap >&2 || return 2
  mkdir -p "$KORVEL_CACHE"
  local free needed=$NEEDED_DISK_KB
  [ -x "$CHROOT/usr/bin/apt-get" ] && needed=$UPDATE_DISK_KB
  free=$(df -Pk "$KORVEL_CACHE" | awk 'NR == 2 { print $4 }')
  if [ -z "$free" ] || [ "$free" -lt "$needed" ]; then
    echo "$NAME: $((free / 1024)) MB free in $KORVEL_CACHE, needs $((needed / 1024))" >&2
    return 2
  fi
}

make_chroot() {
  check_can_make || return $?
  local mirror
  mirror=$(host_mirror)
  if [ -z "$mirror" ]; then
    echo "$NAME: no Debian mirror found in the host's apt sources" >&2
    return 2
  fi
  if [ ! -x "$CHROOT/usr/bin/apt-get" ]; then
    echo "== debootstrap: Debian $SUITE into $CHROOT" >&2
    run_as_root rm -rf "$CHROOT.partial"
    run_as_root mkdir -p "$CHROOT.partial"
    run_as_root debootstrap --variant=minbase "$SUITE" "$CHROOT.partial" "$mirror" >&2
    run_as_root mv "$CHROOT.partial" "$CHROOT"
  fi
  echo "deb $mirror $SUITE main" | run_as_root tee "$CHROOT/etc/apt/sources.list" >/dev/null
  run_as_root tee "$CHROOT/etc/apt/apt.conf.d/99korvel" >/dev/null <<'EOF'
Acquire::Check-Valid-Until "false";
APT::Install-Recommends "false";
EOF
  run_as_root cp -L /etc/resolv.conf "$CHROOT/etc/resolv.conf"
  # The host's own certificate authorities, where it has any (a proxy's),
  # so that pip in the chroot reaches PyPI as pip on the host does.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    run_as_root mkdir -p "$CHROOT/usr/local/share/ca-certificates"
    run_as_root cp /usr/local/share/ca-certificates/*.crt "$CHROOT/usr/local/share/ca-certificates/"
  fi
  mount_all
  in_chroot apt-get -q -o DPkg::Lock::Timeout=600 update >&2
  in_chroot env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 install "${PACKAGES[@]}" >&2
  in_chroot update-ca-certificates >/dev/null
  if [ -n "$USER_NAME" ]; then
    in_chroot sh -c "id -u $USER_NAME >/dev/null 2>&1 || useradd --create-home --user-group $USER_NAME"
  fi
  unmount_all
  trap - EXIT
  for python in "${PYTHONS[@]}"; do
    in_chroot "$python" -c 'import sys; print(sys.argv[1] + ":", sys.executable, sys.version.split()[0])' "$NAME"
  done
  # Two runs at once, the first ending while the second still reads /proc.
  local first status=0
  env -u KORVEL_CHROOT_OWN_MOUNTS bash "$0" "${which[@]}" run sleep 1 &
  first=$!
  sleep 0.5
  env -u KORVEL_CHROOT_OWN_MOUNTS bash "$0" "${which[@]}" run sh -c 'sleep 2; test -r /proc/self/statm' || status=$?
  wait "$first" || status=$?
  if [ "$status" != 0 ]; then
    echo "$NAME: a run lost its mounts when another ended" >&2
    return 1
  fi
}

# A namespace of its own for `make` and `run` (see above), where there is
# root to make one; without root, `make` says so itself.
case ${1:-} in
  make | run)
    if [ -z "${KORVEL_CHROOT_OWN_MOUNTS:-}" ] && have_root; then
      status=0
      run_as_root env KORVEL_CHROOT_OWN_MOUNTS=1 KORVEL_CACHE="$KORVEL_CACHE" ${CI:+CI=$CI} \
        unshare --mount --propagation private bash "$0" "${which[@]}" "$@" || status=$?
      exit "$status"
    fi
    ;;
esac

case ${1:-} in
  make)
    status=0
    make_chroot || status=$?
    if [ "$status" = 2 ]; then
      # The steps that need it are then not run either.
      not_run "the $NAME" "it cannot be made here (see above)" || exit 1
      exit 0
    fi
    exit "$status"
    ;;
  dir)
    [ -x "$CHROOT/usr/bin/apt-get" ] || { run_first "$STEP" "the $NAME ($CHROOT)"; exit 1; }
    echo "$CHROOT"
    ;;
  run)
    shift
    [ -x "$CHROOT/usr/bin/apt-get" ] || { run_first "$STEP" "the $NAME ($CHROOT)"; exit 2; }
    mount_all
    status=0
    in_chroot "$@" || status=$?
    exit "$status"
    ;;
  *)
    echo "usage: $0 [--debian-13] make | run CMD... | dir" >&2
    exit 64
    ;;
esac
