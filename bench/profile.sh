#!/usr/bin/env bash
# Prints where Stemmer::stem spends its work, piece by piece, for a token
# file: instructions, conditional and indirect branches, and mispredicted
# branches per word, counted by callgrind (valgrind) with its branch
# simulator. Counts, unlike times, repeat exactly for the same binary and
# input, whatever else the machine is doing. Three tables: Stemmer::stem
# (the fast path and, for the words it declines, the stages), the stages
# alone (Stemmer::stem_staged) stage by stage, and the words the fast path
# declines, by both entry points, with what trying the fast path first
# costs them. Then Stemmer::stem and the stages alone, on every token and on
# the declined ones, in the build that ships, with link-time optimisation.
#
#     bash bench/profile.sh [TOKEN_FILE] [aggressive|conservative]   (default: bench/data/hr-sample-tokens.txt)
#
# Method: the driver (bench/profile_driver.cpp) is built as the benchmarks
# are (Release, -O3) but without link-time optimisation, so that each stage
# stays a function of its own and callgrind can charge it its inclusive
# cost; only the stemming loop is collected (--toggle-collect). The figures
# are those functions' inclusive counts divided by the number of tokens;
# "Stemmer::stem" is the whole pipeline, the stages' call overhead included,
# and "other" is what it spends outside the stages that remain functions (a
# stage defined in a header, such as the irregular-forms lookup, is inlined
# into the driver and counted there).
#
# Then the same four runs with the driver of the bench preset, the build
# that ships (Release with link-time optimisation, as the wheel is built),
# where the pipeline is inlined into the driver's loop: the loop is counted
# whole, a few instructions of its own included, for Stemmer::stem and
# Stemmer::stem_staged over every token and over the declined ones. A token
# file whose name ends in .xz (the corpus in tests/data/corpus/) is
# decompressed into build/bench-data/ first. Installs valgrind when it is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

tokens=${1:-bench/data/hr-sample-tokens.txt}
mode=${2:-aggressive}
bash tools/install_debian_packages.sh valgrind libbenchmark-dev libstemmer-dev
if [[ $tokens == *.xz ]]; then
  mkdir -p build/bench-data
  plain=build/bench-data/$(basename "${tokens%.xz}")
  xz -dc "$tokens" >"$plain"
  tokens=$plain
fi

build=build/profile
cmake --preset profile >/dev/null
cmake --build --preset profile --target korvel_profile >/dev/null
lto=build/profile/lto
mkdir -p "$lto"
cmake --preset bench >/dev/null
cmake --build --preset bench --target korvel_profile >/dev/null

# One callgrind run for each build, entry point and set of words: stem or
# staged, all or declined; the runs of each build at once.
for driver in "$build/bench/korvel_profile $build" "build/bench/bench/korvel_profile $lto"; do
  set -- $driver
  binary=$1 out_dir=$2
  runs=()
  for run in "stem all" "staged all" "stem declined" "staged declined"; do
    set -- $run
    valgrind --tool=callgrind --branch-sim=yes --toggle-collect=korvel_profile_stem_all \
      --callgrind-out-file="$out_dir/callgrind.$1.$2.out" "$binary" "$tokens" "$mode" "$1" "$2" \
      >"$out_dir/run.$1.$2.txt" 2>/dev/null &
    runs+=($!)
  done
  for run in "${runs[@]}"; do wait "$run"; done
done
for run in "stem all" "staged all" "stem declined" "staged declined"; do
  set -- $run
  callgrind_annotate --inclusive=yes --threshold=100 "$build/callgrind.$1.$2.out" >"$build/callgrind.$1.$2.txt"
done

python3 bench/profile_report.py "$build" "$tokens" "$mode" --lto "$lto"
