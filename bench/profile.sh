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
#     bash bench/profile.sh [--json OUT] [--mode aggressive|conservative] [TOKEN_FILE ...]
#
# (default: the committed sample, bench/data/hr-sample-tokens.txt, and the
# aggressive mode). A token file whose name ends in .xz (the committed
# corpus in tests/data/corpus/) is decompressed into build/bench-data/
# first. With --json OUT the figures of every file are also written to OUT,
# with this command and the commit measured.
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
# Stemmer::stem_staged over every token and over the declined ones, in
# both modes whatever --mode says, so that one run saves the figures that
# guide speed work on either.
# Installs valgrind when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_BENCH_COMMAND="bash bench/profile.sh $*"
report=()
mode=aggressive
while [ $# -gt 0 ]; do
  case $1 in
    --json) report+=(--json "$2"); shift 2 ;;
    --mode) mode=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- bench/data/hr-sample-tokens.txt
bash tools/install_debian_packages.sh valgrind libbenchmark-dev libstemmer-dev
source tools/lib.sh

build=build/profile
cmake --preset profile >/dev/null
cmake --build --preset profile --target korvel_profile >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target korvel_profile >/dev/null

runs=()
for tokens in "$@"; do
  tokens=$(plain_token_file "$tokens")
  # One callgrind run for each build, mode, entry point and set of words:
  # stem or staged, all or declined; the twelve runs of a file at once.
  folder="$build/runs/$(basename "$tokens")"
  rm -rf "$folder/lto"
  mkdir -p "$folder/lto/aggressive" "$folder/lto/conservative"
  pids=()
  for driver in "$build/bench/korvel_profile $folder $mode" \
    "build/bench/bench/korvel_profile $folder/lto/aggressive aggressive" \
    "build/bench/bench/korvel_profile $folder/lto/conservative conservative"; do
    set -- $driver
    binary=$1 out_dir=$2 run_mode=$3
    for run in "stem all" "staged all" "stem declined" "staged declined"; do
      set -- $run
      valgrind --tool=callgrind --branch-sim=yes --toggle-collect=korvel_profile_stem_all \
        --callgrind-out-file="$out_dir/callgrind.$1.$2.out" "$binary" "$tokens" "$run_mode" "$1" "$2" \
        >"$out_dir/run.$1.$2.txt" 2>/dev/null &
      pids+=($!)
    done
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  for run in "stem all" "staged all" "stem declined" "staged declined"; do
    set -- $run
    callgrind_annotate --inclusive=yes --threshold=100 "$folder/callgrind.$1.$2.out" >"$folder/callgrind.$1.$2.txt"
  done
  runs+=("$folder=$tokens")
done

python3 bench/profile_report.py --mode "$mode" "${report[@]}" "${runs[@]}"
