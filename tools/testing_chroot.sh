#!/usr/bin/env bash
# A Debian testing chroot in the cache folder, for the CPython releases that
# the host's Debian does not package (3.14 and 3.15 today).
#
#     bash tools/testing_chroot.sh make          # makes it, or brings it up to date
#     bash tools/testing_chroot.sh run CMD...    # runs CMD in it, as root
#     bash tools/testing_chroot.sh dir           # prints where it is
#
# It needs root (directly or through `sudo -n`), debootstrap and about 3 GB
# of free disk to be made (less to be brought up to date); `make` exits 2
# and says which is missing. The mirror is the
# one the host's apt already uses, read from its sources at run time; the
# host's sources are never changed. Inside the chroot only: testing's
# Release files may be past their expiry date on that mirror, so their
# dates are not checked (their signatures are), and a deb-src line for
# Debian 13 serves the sources that tools/build_free_threaded_python.sh
# fetches.
#
# Each `make` and `run` mounts /proc, /dev, /dev/pts and /dev/shm in a
# mount namespace of its own, so that two at once (the 3.14 and 3.15 steps)
# neither share nor unmount each other's mounts, and the kernel removes
# them when it ends, whatever way it ends. `make` checks that two runs at
# once keep them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

CHROOT=$KORVEL_CACHE/chroot/debian-testing
PACKAGES=(ca-certificates python3.14 python3.14-dev python3.14-venv python3.15 python3.15-dev python3.15-venv
  g++ cmake ninja-build binutils xz-utils dpkg-dev)
NEEDED_DISK_KB=$((3 * 1024 * 1024))
# Once made, an update adds at most a few packages' worth.
UPDATE_DISK_KB=$((512 * 1024))

# The first Debian archive URI of the host's apt sources (deb822 or
# one-line), for the host's own suite.
host_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      # One stanza a paragraph: print its URIs when its Suites hold the codename.
      awk -v suite="$codename" '
        /^URIs:/ { uris = $0; sub(/^URIs:[ \t]*/, "", uris) }
        /^Suites:/ { suites = " " $0 " " }
        /^[ \t]*$/ { if (index(suites, " " suite " ")) print uris; uris = ""; suites = "" }
        END { if (index(suites, " " suite " ")) print uris }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$file" ] || continue
      awk -v suite="$codename" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) print $i }' "$file"
    done
  } | tr ' ' '\n' | grep -E '^https?://' | grep -v -- '-security' | head -n 1
}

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
    echo "testing chroot: needs root or sudo without a password" >&2
    return 2
  fi
  bash tools/install_debian_packages.sh debootstrap >&2 || return 2
  mkdir -p "$KORVEL_CACHE"
  local free needed=$NEEDED_DISK_KB
  [ -x "$CHROOT/usr/bin/apt-get" ] && needed=$UPDATE_DISK_KB
  free=$(df -Pk "$KORVEL_CACHE" | awk 'NR == 2 { print $4 }')
  if [ -z "$free" ] || [ "$free" -lt "$needed" ]; then
    echo "testing chroot: $((free / 1024)) MB free in $KORVEL_CACHE, needs $((needed / 1024))" >&2
    return 2
  fi
}

make_chroot() {
  check_can_make || return $?
  local mirror
  mirror=$(host_mirror)
  if [ -z "$mirror" ]; then
    echo "testing chroot: no Debian mirror found in the host's apt sources" >&2
    return 2
  fi
  if [ ! -x "$CHROOT/usr/bin/apt-get" ]; then
    echo "== debootstrap: Debian testing into $CHROOT" >&2
    run_as_root rm -rf "$CHROOT.partial"
    run_as_root mkdir -p "$CHROOT.partial"
    run_as_root debootstrap --variant=minbase testing "$CHROOT.partial" "$mirror" >&2
    run_as_root mv "$CHROOT.partial" "$CHROOT"
  fi
  run_as_root tee "$CHROOT/etc/apt/sources.list" >/dev/null <<EOF
deb $mirror testing main
deb-src $mirror trixie main
EOF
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
  unmount_all
  trap - EXIT
  for python in python3.14 python3.15; do
    in_chroot "$python" -c 'import sys; print("testing chroot:", sys.executable, sys.version.split()[0])'
  done
  # Two runs at once, the first ending while the second still reads /proc.
  local first status=0
  env -u KORVEL_CHROOT_OWN_MOUNTS bash "$0" run sleep 1 &
  first=$!
  sleep 0.5
  env -u KORVEL_CHROOT_OWN_MOUNTS bash "$0" run sh -c 'sleep 2; test -r /proc/self/statm' || status=$?
  wait "$first" || status=$?
  if [ "$status" != 0 ]; then
    echo "testing chroot: a run lost its mounts when another ended" >&2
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
        unshare --mount --propagation private bash "$0" "$@" || status=$?
      exit "$status"
    fi
    ;;
esac

case ${1:-} in
  make) make_chroot ;;
  dir) echo "$CHROOT" ;;
  run)
    shift
    [ -x "$CHROOT/usr/bin/apt-get" ] || { echo "testing chroot: not made yet ($0 make)" >&2; exit 2; }
    mount_all
    status=0
    in_chroot "$@" || status=$?
    exit "$status"
    ;;
  *)
    echo "usage: $0 make | run CMD... | dir" >&2
    exit 64
    ;;
esac
