#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that are
# not installed yet: as root directly, or through `sudo -n` where that works
# without a password. Both apt-get steps wait up to ten minutes for the
# package lock (a fresh machine often holds it at boot). Without root it
# installs nothing: it stops at once with a non-zero status and prints the
# one apt-get line to run as root (or, where there is no apt-get, names the
# packages).
#
#     bash tools/install_debian_packages.sh [--no-install-recommends] PACKAGE...
set -euo pipefail
source "$(dirname "$0")/lib.sh"

options=()
if [ "${1:-}" = "--no-install-recommends" ]; then
  options+=(--no-install-recommends)
  shift
fi

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "install_debian_packages: no apt-get here; install what these Debian packages provide: ${missing[*]}" >&2
  exit 1
fi
if ! have_root; then
  echo "apt-get install -y ${options[*]:+${options[*]} }${missing[*]}    # run this as root, then run the command again: these Debian packages are missing" >&2
  exit 1
fi
echo "== installing ${missing[*]}"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
run_as_root "${apt[@]}" update -q
run_as_root "${apt[@]}" install -y -q "${options[@]}" "${missing[@]}"
