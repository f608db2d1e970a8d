#!/usr/bin/env bash
# Builds and runs korvel's benchmarks: the C++ micro-benchmark of the
# pipeline beside Snowball's Serbian stemmer in C, then the Python harness
# (korvel.stem against str.lower, the frozen floor, the boundary-only floor and PyStemmer).
#
#     bash bench/run.sh [--json OUT] [TOKEN_FILE ...]   (default: bench/data/hr-sample-tokens.txt)
#     KORVEL_BENCH_QUICK=1 bash bench/run.sh            (one short pass, as CI runs it)
#
# A token file whose name ends in .xz (the committed corpus in
# tests/data/corpus/) is decompressed into build/bench-data/ first. With
# --json OUT the Python harness also writes its figures to OUT, and the C++
# benchmark's medians and coefficients of variation with them, with this
# command and the commit measured.
#
# It installs what it needs: Debian's libbenchmark-dev and libstemmer-dev,
# PyPI's PyStemmer, and korvel itself, built from this checkout every time.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_BENCH_COMMAND="bash bench/run.sh $*"
json=()
if [ "${1:-}" = --json ]; then
  json=(--json "$2")
  shift 2
fi

bash tools/install_debian_packages.sh libbenchmark-dev libstemmer-dev
# Into a venv under build/, first on PATH from here on.
source tools/lib.sh
use_venv build/venv-bench
pip_install python3 -r requirements/bench.txt
# Always this checkout, never an older install that happens to be there.
pip_install python3 --force-reinstall --no-deps .

cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null

files=()
for file in "$@"; do
  files+=("$(plain_token_file "$file")")
done
[ ${#files[@]} -gt 0 ] || files=(bench/data/hr-sample-tokens.txt)

if [ -n "${KORVEL_BENCH_QUICK:-}" ]; then
  cpp_flags=(--benchmark_min_time=0.05)
  py_flags=(--repeat 1)
else
  cpp_flags=(--benchmark_min_time=0.5 --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true)
  py_flags=(--repeat 7)
fi

# Google Benchmark's own JSON of each file, which bench/run.py saves with
# the Python figures.
cpp_results=build/bench-results
rm -rf "$cpp_results"
mkdir -p "$cpp_results"
for file in "${files[@]}"; do
  echo "== C++: $file"
  # Keep the token count, the fast path's share, and per benchmark the ns
  # per word (the median over repetitions, with their coefficient of
  # variation, unless quick); then Stemmer::stem against the stages alone
  # and against Snowball, median to median.
  build/bench/bench/korvel_bench "$file" "${cpp_flags[@]}" \
    --benchmark_out="$cpp_results/$(basename "$file").json" --benchmark_out_format=json |
    awk 'function ns(text) { sub(/per_word=/, "", text); value = text + 0
                             if (text ~ /us$/) value *= 1000; if (text ~ /ms$/) value *= 1e6; return value }
         /tokens from|fast path takes/ { print; next }
         /per_word=/ && !/_(mean|stddev) / {
           name = $1; if ($2 ~ /^\(/) name = name " " $2
           aggregate = "median"
           if (name ~ /_cv$/) aggregate = "cv"
           sub(/_(median|cv)$/, "", name)
           if (aggregate == "cv") { cv[name] = $NF; sub(/per_word=/, "", cv[name]); next }
           median[name] = ns($NF); order[++count] = name }
         END {
           for (i = 1; i <= count; i++) {
             name = order[i]; printf "  %-36s %8.1f ns", name, median[name]
             if (name in cv) printf "  (cv %s)", cv[name]
             printf "\n" }
           for (m = 1; m <= 2; m++) {
             mode = m == 1 ? "aggressive" : "conservative"
             stem = median["Stemmer::stem/" mode]; staged = median["Stemmer::stem_staged/" mode]
             snowball = median["snowball/serbian (C)"]
             if (stem && staged && snowball)
               printf "  Stemmer::stem/%s: %.3f of stem_staged, %.3f of Snowball\n", mode, stem / staged, stem / snowball } }'
done
if [ -n "${KORVEL_BENCH_QUICK:-}" ]; then
  # The C++ A/B command on the build just made, so that it keeps working.
  echo "== C++ A/B (bench/compare_cpp.py), one short round"
  python3 bench/compare_cpp.py --rounds 1 --min-time 0.01 this=build/bench "${files[@]}"
fi
echo "== Python"
python3 bench/run.py "${files[@]}" "${py_flags[@]}" --floor-dir build/bench/bench --cpp-results "$cpp_results" "${json[@]}"
