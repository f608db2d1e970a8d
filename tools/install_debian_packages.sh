#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that are
# not installed yet (the scripts that build and test korvel call it, so
# they work on a freshly set-up machine).
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "== installing ${missing[*]}"
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
