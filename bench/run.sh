#!/usr/bin/env bash
# Builds and runs korvel's benchmarks: the C++ micro-benchmark of the
# pipeline beside Snowball's Serbian stemmer in C, then the Python harness
# (korvel.stem against str.lower, the boundary-only floor and PyStemmer).
#
#     bash bench/run.sh [TOKEN_FILE ...]      (default: bench/data/hr-sample-tokens.txt)
#     KORVEL_BENCH_QUICK=1 bash bench/run.sh  (one short pass, as CI runs it)
#
# It installs what it needs: Debian's libbenchmark-dev and libstemmer-dev,
# PyPI's PyStemmer, and korvel itself, built from this checkout every time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_debian_packages.sh libbenchmark-dev libstemmer-dev
# Into a venv under build/, first on PATH from here on.
source tools/lib.sh
use_venv build/venv-bench
pip_install python3 "PyStemmer==3.1.0"
# Always this checkout, never an older install that happens to be there.
pip_install python3 --force-reinstall --no-deps .

cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null

files=("$@")
[ ${#files[@]} -gt 0 ] || files=(bench/data/hr-sample-tokens.txt)

if [ -n "${KORVEL_BENCH_QUICK:-}" ]; then
  cpp_flags=(--benchmark_min_time=0.05)
  py_flags=(--repeat 1)
else
  cpp_flags=(--benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
  py_flags=(--repeat 7)
fi

for file in "${files[@]}"; do
  echo "== C++: $file"
  # Keep the token count and one figure per benchmark: ns per word (a
  # median over repetitions, unless quick).
  build/bench/bench/korvel_bench "$file" "${cpp_flags[@]}" |
    awk '/tokens from/ { print; next }
         /per_word=/ && !/_(mean|stddev|cv) / { name = $1; sub(/_median$/, "", name);
                         value = $NF; sub(/per_word=/, "", value); printf "  %-36s %s\n", name, value }'
done
echo "== Python"
python3 bench/run.py "${files[@]}" "${py_flags[@]}" --floor-dir build/bench/bench
