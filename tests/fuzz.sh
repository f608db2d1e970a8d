#!/usr/bin/env bash
# Fuzzes korvel for a bounded time, with the sanitizers on:
#   1. the libFuzzer target over the C++ pipeline (tests/fuzz/stem_fuzzer.cpp,
#      clang, AddressSanitizer + UndefinedBehaviorSanitizer);
#   2. the atheris harness over korvel.stem (tests/fuzz/stem_call_fuzzer.py),
#      against the extension built by the same preset (clang, ASan, UBSan,
#      coverage for the fuzzer), with atheris's ASan runtime preloaded.
# They run side by side, each for the whole time given. Both are seeded
# from the committed corpus (tests/fuzz/make_seeds.py) and from the
# regression inputs in tests/fuzz/regressions. A finding is written
# to build/fuzz/findings/ and fails the run; add it to tests/fuzz/regressions/
# once fixed, and the unit tests replay it from then on.
#
#     bash tests/fuzz.sh [SECONDS_EACH]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
seconds=${1:-60}

bash tools/install_debian_packages.sh clang libclang-rt-dev cmake ninja-build
# atheris in a venv under build/; the fuzzed extension is built for its python.
use_venv build/venv-fuzz
pip_install python3 -r requirements/fuzz.txt

findings="$PWD/build/fuzz/findings"
seeds="$PWD/build/fuzz/seeds"
rm -rf "$findings" "$seeds" build/fuzz/corpus build/fuzz/corpus-python
mkdir -p "$findings" "$seeds" build/fuzz/corpus build/fuzz/corpus-python
cp tests/fuzz/regressions/* "$seeds"/
# Every 50th token of running text and every 200th word form, one a file.
python3 tests/fuzz/make_seeds.py "$seeds" >/dev/null
echo "== seeds: $(ls "$seeds" | wc -l) inputs"

cmake --preset fuzz -DPython_EXECUTABLE="$(command -v python3)" >/dev/null
cmake --build --preset fuzz --parallel >/dev/null

# The two fuzzers run side by side, each for the whole time (each is one
# process, on a core of its own where there are two), and their reports
# follow one after the other.
reports=$(mktemp -d "${TMPDIR:-/tmp}/korvel-fuzz.XXXXXX")
trap 'rm -rf "$reports"' EXIT
(
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/fuzz/korvel_stem_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=4096 -dict=tests/fuzz/stem.dict -artifact_prefix="$findings/" -print_final_stats=1 \
    build/fuzz/corpus "$seeds" >"$reports/libfuzzer" 2>&1
) &
libfuzzer=$!
# atheris's own ASan runtime carries libFuzzer's coverage hooks; another
# ASan runtime would shadow them and leave the fuzzer blind.
(
  LD_PRELOAD="$(python3 -c 'import atheris; print(atheris.path())')/asan_with_fuzzer.so" \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    PYTHONMALLOC=malloc PYTHONPATH="$PWD/build/fuzz" \
    python3 tests/fuzz/stem_call_fuzzer.py -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 build/fuzz/corpus-python "$seeds" >"$reports/atheris" 2>&1
) &
atheris=$!
status=0
wait "$libfuzzer" || status=$?
echo "== libFuzzer: the C++ pipeline, ${seconds}s"
tail -n 12 "$reports/libfuzzer"
wait "$atheris" || status=$?
echo "== atheris: korvel.stem from Python, ${seconds}s"
tail -n 12 "$reports/atheris"

if [ -n "$(ls -A "$findings")" ]; then
  echo "findings in $findings:" >&2
  ls "$findings" >&2
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "a fuzzer stopped with exit $status (see its report above)" >&2
  exit "$status"
fi
