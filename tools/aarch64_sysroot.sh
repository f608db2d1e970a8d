#!/usr/bin/env bash
# The arm64 (aarch64) Debian sysroot that korvel is cross-built against and
# tested in under user-mode emulation (qemu-aarch64-static), made once and
# kept in the cache folder:
#
#     bash tools/aarch64_sysroot.sh make         installs the cross compiler and qemu when
#                                                missing (as root) and makes the sysroot if
#                                                missing; prints its folder (the sysroot step)
#     bash tools/aarch64_sysroot.sh path         prints its folder; without the sysroot, the
#                                                cross compiler or qemu it names the step to run
#     bash tools/aarch64_sysroot.sh run CMD ...  runs an aarch64 program under emulation
#                                                (CMD is looked up in the sysroot's
#                                                /usr/bin when it has no slash)
#
# The sysroot holds CPython 3.11 (with its headers, venv and ensurepip),
# the C++ runtime, GoogleTest and the JSON reader, as Debian 12's arm64
# packages (whatever release the host runs, so that the sysroot is the same
# on every host), unpacked with `dpkg -x`: nothing is installed on the
# host, no foreign architecture is added to its dpkg and no binfmt handler
# is registered. apt works from a private state (its own configuration, an
# empty dpkg status, Debian 12 on the host's mirror), so it needs no root. The sysroot's python3.11 is a two-line wrapper that
# runs the aarch64 interpreter under qemu, so that venvs, pip and every
# subprocess started on sys.executable work as on a native machine.
#
# The host needs qemu-aarch64-static (qemu-user-static) and, for the
# builds, g++-aarch64-linux-gnu. Both are installed without their
# recommended packages: qemu-user-static recommends binfmt-support, which
# would register handlers on the host.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/lib.sh
source "$here/lib.sh"

# What the sysroot holds. libstdc++6 and libgcc-s1 are named because
# python3.11 does not pull them in. Bump the layout number when the way the
# sysroot is made changes, so that a cached one is made again.
PACKAGES=(python3.11 libpython3.11-dev libpython3.11-stdlib python3.11-venv libstdc++6 libgcc-s1
  libgtest-dev nlohmann-json3-dev)
LAYOUT=1

codename=bookworm
key=$(printf '%s\n' "$LAYOUT" "$codename" "${PACKAGES[@]}" | sha256sum | cut -c1-12)
base=$KORVEL_CACHE/aarch64
SYSROOT=$base/sysroot-$codename-$key
QEMU=$(command -v qemu-aarch64-static || true)
# The emulated CPU: qemu's default ("max", every feature it has) but with
# pointer authentication by an implementation-defined algorithm, as the
# architecture allows, in place of QARMA5, which qemu computes in software
# on every signed return: the same instructions are run and checked, six
# times faster where korvel's code signs its returns. The same model is
# named in tools/aarch64-toolchain.cmake.
QEMU_CPU_MODEL=max,pauth-impdef=on

need_qemu() {
  [ -n "$QEMU" ] && return 0
  echo "aarch64_sysroot: qemu-aarch64-static is missing: apt-get install --no-install-recommends qemu-user-static" >&2
  return 1
}

# A private apt for arm64: its own configuration, lists, cache and an empty
# dpkg status, with the sysroot's release on the host's mirror.
private_apt() {
  local apt=$base/apt conf mirror
  conf=$(private_apt_config "$apt" arm64)
  rm -f "$apt/etc/sources.list.d/"*
  mirror=$(host_mirror)
  [ -n "$mirror" ] || { echo "aarch64_sysroot: no Debian mirror found in the host's apt sources" >&2; return 1; }
  echo "deb $mirror $codename main" >"$apt/etc/sources.list"
  echo "$conf"
}

make_sysroot() {
  need_qemu || return 1
  command -v dpkg-deb >/dev/null && command -v apt-get >/dev/null || {
    echo "aarch64_sysroot: needs Debian's apt-get and dpkg-deb" >&2
    return 1
  }
  echo "== the arm64 sysroot for $codename, into $SYSROOT" >&2
  local conf
  conf=$(private_apt)
  export APT_CONFIG=$conf
  apt-get update -q >&2
  # The closure of the packages, as apt would install it on an empty arm64
  # system, then each .deb unpacked.
  local -a wanted
  mapfile -t wanted < <(apt-get install -s -q "${PACKAGES[@]}" | awk '$1 == "Inst" { print $2 "=" substr($3, 2) }')
  [ ${#wanted[@]} -gt 0 ] || { echo "aarch64_sysroot: apt resolved no packages" >&2; return 1; }
  local debs=$base/debs
  mkdir -p "$debs"
  (cd "$debs" && apt-get download -q "${wanted[@]}" >&2)
  local tmp=$SYSROOT.tmp.$$
  rm -rf "$tmp"
  mkdir -p "$tmp"
  local pinned name version deb
  for pinned in "${wanted[@]}"; do
    name=${pinned%%=*}
    version=${pinned#*=}
    deb=$(ls "$debs/${name}_${version//:/%3a}_"*.deb)
    dpkg-deb -x "$deb" "$tmp"
  done
  # Debian ships no compiled bytecode; the emulated interpreter would
  # compile the standard library on every run without write access, and
  # slowly. Any CPython 3.11 writes the same files (one magic number).
  local host311
  host311=$(bash "$here/find_pythons.sh" 2>/dev/null | head -n1 || true)
  if [ -n "$host311" ] && [ "$(python_minor "$host311")" = 3.11 ]; then
    "$host311" -m compileall -q -j0 -s "$tmp" -p "$SYSROOT" "$tmp/usr/lib/python3.11" >/dev/null || true
  fi
  # The interpreter runs under qemu behind a wrapper of the same name; -0
  # gives it the wrapper's path as its own, so a venv made from it points
  # back to the wrapper.
  mv "$tmp/usr/bin/python3.11" "$tmp/usr/bin/python3.11.aarch64"
  write_wrapper "$tmp"
  ln -sfn python3.11 "$tmp/usr/bin/python3"
  rm -rf "$SYSROOT"
  mv "$tmp" "$SYSROOT"
  printf '%s\n' "${wanted[@]}" >"$SYSROOT/.korvel-packages"
  # The package lists and .debs serve only to make it again.
  rm -rf "$debs" "$base/apt/lists" "$base/apt/archives" "$base/apt/"*.bin
  du -sh "$SYSROOT" | sed 's/^/aarch64_sysroot: made, /' >&2
}

wrapper_text() {
  cat <<EOF
#!/bin/sh
exec "$QEMU" -cpu $QEMU_CPU_MODEL -L "$SYSROOT" -0 "\$0" "$SYSROOT/usr/bin/python3.11.aarch64" "\$@"
EOF
}

# Writes the wrapper into the tree ROOT, whole or not at all.
write_wrapper() {
  local root=$1
  wrapper_text >"$root/usr/bin/python3.11.new.$$"
  chmod +x "$root/usr/bin/python3.11.new.$$"
  mv -f "$root/usr/bin/python3.11.new.$$" "$root/usr/bin/python3.11"
}

HOST_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static)
HOST_TOOLS=(aarch64-linux-gnu-g++ qemu-aarch64-static)

host_tools() {
  local tool missing=()
  for tool in "${HOST_TOOLS[@]}"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "aarch64_sysroot: ${missing[*]} missing" >&2
  bash "$here/install_debian_packages.sh" --no-install-recommends "${HOST_PACKAGES[@]}" >&2 || return 1
  QEMU=$(command -v qemu-aarch64-static || true)
}

ensure_sysroot() {
  if [ ! -f "$SYSROOT/.korvel-packages" ]; then
    mkdir -p "$base"
    # One maker at a time; a second caller waits and then finds it made.
    exec 9>"$base/.lock"
    flock 9
    [ -f "$SYSROOT/.korvel-packages" ] || make_sysroot || return 1
    exec 9>&-
  fi
  need_qemu || return 1
  # A sysroot made before the wrapper last changed gets the wrapper of now.
  [ "$(cat "$SYSROOT/usr/bin/python3.11")" = "$(wrapper_text)" ] || write_wrapper "$SYSROOT"
}

# The sysroot and the host's tools as the sysroot step left them; the
# wrapper brought up to date, which is no making.
made() {
  local tool
  for tool in "${HOST_TOOLS[@]}"; do
    command -v "$tool" >/dev/null || run_first sysroot "$tool" || return 1
  done
  [ -f "$SYSROOT/.korvel-packages" ] || run_first sysroot "the arm64 sysroot $SYSROOT" || return 1
  ensure_sysroot
}

case "${1:-}" in
  make)
    if ! host_tools; then
      not_run "the arm64 sysroot" "no cross compiler or qemu (see above)" || exit 1
      exit 0
    fi
    ensure_sysroot || exit 1
    echo "$SYSROOT"
    ;;
  path)
    made || exit 1
    echo "$SYSROOT"
    ;;
  run)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 run CMD [ARG ...]" >&2; exit 2; }
    made || exit 1
    program=$1
    shift
    [[ "$program" == */* ]] || program=$SYSROOT/usr/bin/$program
    # The interpreter's wrapper is a host script that starts qemu itself.
    if [ "$(head -c2 "$program")" = "#!" ]; then
      exec "$program" "$@"
    fi
    exec "$QEMU" -cpu "$QEMU_CPU_MODEL" -L "$SYSROOT" "$program" "$@"
    ;;
  *)
    echo "usage: $0 make | path | run CMD [ARG ...]" >&2
    exit 2
    ;;
esac
