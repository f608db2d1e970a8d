#!/usr/bin/env bash
# Builds every wheel korvel ships into dist/: the x86-64 stable-ABI wheel
# (cp311-abi3), the free-threaded 3.13 wheel (cp313t), and the aarch64
# stable-ABI wheel, cross-built, each repaired to manylinux_2_17 and checked;
# and the x86-64 musl stable-ABI wheel, built with zig's C++, repaired to
# musllinux_1_2 and checked. These need the free-threaded CPython, the arm64
# sysroot and Debian's musl, which their steps make in the cache folder
# first: these are steps of tests/steps.py, which this runs.
#
# Before it builds anything, it says which wheels it cannot build here, for
# want of a Debian package that only root can install, with the one line
# that would let it; then it builds the rest. A wheel whose interpreter or
# tool cannot be had here (pyenv's python-build, say) is named at the end,
# under "Not run here". It exits non-zero only when a build fails, never
# for a wheel it could not build here.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh

# Each wheel but the first: its name, then the steps that make it.
WHEELS=(
  "the free-threaded 3.13 wheel:python-3.13t-build wheel-3.13t"
  "the aarch64 wheel:sysroot wheel-aarch64"
  "the musllinux wheel:musl-python-build wheel-musl"
)

# The Debian packages of these steps that are not installed, where no root
# is here to install them.
missing_without_root() {
  have_root && return 0
  local package missing=()
  for package in $(python3 tests/steps.py --only "$@" --packages); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
  done
  echo "${missing[*]}"
}

steps=(wheel)
missing=$(missing_without_root wheel)
if [ -n "$missing" ]; then
  echo "build_wheels: the x86-64 wheel needs these Debian packages; as root: apt-get install -y $missing" >&2
  exit 1
fi
for entry in "${WHEELS[@]}"; do
  what=${entry%%:*}
  read -r -a wheel_steps <<<"${entry#*:}"
  missing=$(missing_without_root "${wheel_steps[@]}")
  if [ -n "$missing" ]; then
    echo "build_wheels: not building $what: it needs Debian packages that only root can install;" \
      "as root: apt-get install -y --no-install-recommends $missing" >&2
    continue
  fi
  steps+=("${wheel_steps[@]}")
done
echo "build_wheels: building ${steps[*]}"
exec python3 tests/steps.py --only "${steps[@]}"
