#!/usr/bin/env bash
# Builds every wheel korvel ships into dist/: the x86-64 stable-ABI wheel
# (cp311-abi3), the free-threaded 3.13 wheel (cp313t), and the aarch64
# stable-ABI wheel, cross-built, each repaired to manylinux_2_17 and checked;
# and the x86-64 musl stable-ABI wheel, built with zig's C++, repaired to
# musllinux_1_2 and checked. These need the free-threaded CPython, the arm64
# sysroot and Debian's musl, which it makes in the cache folder first (root
# for the chroot the free-threaded CPython's source comes from). These are
# steps of tests/steps.py, which this runs.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tests/steps.py --only python-3.13t-build sysroot musl-python-build wheel wheel-3.13t wheel-musl wheel-aarch64
