#!/usr/bin/env bash
# Prints where Stemmer::stem spends its work, piece by piece, for a token
# file: instructions, conditional and indirect branches, and mispredicted
# branches per word, counted by callgrind (valgrind) with its branch
# simulator. Counts, unlike times, repeat exactly for the same binary and
# input, whatever else the machine is doing. Three tables: Stemmer::stem
# (the fast path and, for the words it declines, the stages), the stages
# alone (Stemmer::stem_staged) stage by stage, and the words the fast path
# declines, by both entry points, with what trying the fast path first
# costs them.
#
#     bash bench/profile.sh [TOKEN_FILE] [aggressive|conservative]
#
# Method: the driver (bench/profile_driver.cpp) is built as the benchmarks
# are (Release, -O3) but without link-time optimisation, so that each stage
# stays a function of its own and callgrind can charge it its inclusive
# cost; only the stemming loop is collected (--toggle-collect). The figures
# are those functions' inclusive counts divided by the number of tokens;
# "Stemmer::stem" is the whole pipeline, the stages' call overhead included,
# and "other" is what it spends outside the stages that remain functions (a
# stage defined in a header, such as the irregular-forms lookup, is inlined
# into the driver and counted there). The LTO build that
# ships inlines the stages into one function, so it runs somewhat faster
# than these counts suggest. Installs valgrind when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

tokens=${1:-bench/data/hr-sample-tokens.txt}
mode=${2:-aggressive}
bash tools/install_debian_packages.sh valgrind libbenchmark-dev libstemmer-dev

build=build/profile
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_PYTHON_MODULE=OFF -DKORVEL_BENCH=ON \
  -DKORVEL_LTO=OFF -DCMAKE_CXX_FLAGS=-g >/dev/null
cmake --build "$build" --target korvel_profile >/dev/null

# One callgrind run for each entry point and set of words: stem or staged,
# all or declined.
for run in "stem all" "staged all" "stem declined" "staged declined"; do
  set -- $run
  out="$build/callgrind.$1.$2.out"
  valgrind --tool=callgrind --branch-sim=yes --toggle-collect=korvel_profile_stem_all \
    --callgrind-out-file="$out" "$build/bench/korvel_profile" "$tokens" "$mode" "$1" "$2" >"$build/run.$1.$2.txt" 2>/dev/null
  callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$build/callgrind.$1.$2.txt"
done

python3 - "$build" "$tokens" "$mode" <<'PY'
import re
import sys

build, tokens, mode = sys.argv[1:]
FIELD = r"\s*([\d,]+ \(\s*[\d.]+%\)|\.)"


def read_rows(annotated):
    events, rows = None, {}
    for line in open(annotated, encoding="utf-8", errors="replace"):
        if events is None and line.startswith("Events shown:"):
            events = line.split(":", 1)[1].split()
            continue
        if events is None:
            continue
        match = re.match(FIELD * len(events) + r"\s+(.*?)(?: \[[^\]]*\])?\s*$", line)
        if match is None or ":" not in match.group(len(events) + 1):
            continue
        fields = match.groups()[: len(events)]
        values = {e: int(f.split()[0].replace(",", "")) if f != "." else 0 for e, f in zip(events, fields)}
        name = match.group(len(events) + 1).split(":", 1)[1]  # file:function
        rows.setdefault(name, values)
    return rows


def load(entry, words):
    rows = read_rows(f"{build}/callgrind.{entry}.{words}.txt")
    count = int(open(f"{build}/run.{entry}.{words}.txt").read().split()[0])
    return rows, count


def find(rows, pattern):
    for name, values in rows.items():
        if re.search(pattern, name):
            return values
    return None


def figures(values, count):
    total = lambda keys: sum(values.get(key, 0) for key in keys) / max(count, 1)
    return total(["Ir"]), total(["Bc", "Bi"]), total(["Bcm", "Bim"])


def table(title, rows, count, parts, whole_label):
    print(title)
    print("| part | instructions | branches | mispredicted |")
    print("| --- | ---: | ---: | ---: |")
    whole = None
    listed = []
    for label, pattern, top_level in parts:
        values = find(rows, pattern)
        if values is None:
            print(f"| {label} | (inlined) | | |")
            continue
        if label == whole_label:
            whole = values
        elif top_level:
            listed.append(values)
        ir, branches, missed = figures(values, count)
        print(f"| {label} | {ir:.1f} | {branches:.1f} | {missed:.2f} |")
    if whole is not None:
        rest = {key: whole.get(key, 0) - sum(part.get(key, 0) for part in listed) for key in whole}
        ir, branches, missed = figures(rest, count)
        print(f"| other: the driver, calls, and what is inlined into it | {ir:.1f} | {branches:.1f} | {missed:.2f} |")
    print()


STEM = r"korvel::Stemmer::stem\("
STAGED = r"korvel::Stemmer::stem_staged\("
rows, count = load("stem", "all")
_, declined_count = load("stem", "declined")
print(f"{count:,} tokens from {tokens}, {mode}; the fast path takes {count - declined_count:,} "
      f"({100 * (count - declined_count) / count:.1f} %); callgrind counts per word (inclusive)")
print()
table(
    "Stemmer::stem, over every token:",
    rows,
    count,
    [
        ("Stemmer::stem", STEM, False),
        ("read_fast_word", r"korvel::read_fast_word(_sse2|_scalar)?\(", True),
        ("fast_stem", r"korvel::fast_stem\(", True),
        ("  fast_spelling (in fast_stem)", r"korvel::fast_spelling\(", False),
        ("  strip_prefix (both paths)", r"korvel::strip_prefix\(", False),
        ("  strip_suffixes (both paths)", r"korvel::strip_suffixes\(", False),
        ("Stemmer::stem_staged (the declined words)", STAGED, True),
    ],
    "Stemmer::stem",
)
rows, count = load("staged", "all")
table(
    "Stemmer::stem_staged, over every token, stage by stage:",
    rows,
    count,
    [
        ("Stemmer::stem_staged", STAGED, False),
        ("fold_case", r"korvel::fold_case\(", True),
        ("normalise_spelling", r"korvel::normalise_spelling\(", True),
        ("strip_punctuation", r"korvel::strip_punctuation\(", True),
        ("irregular forms lookup", r"korvel::IrregularForms::lookup\(", True),
        ("strip_prefix", r"korvel::strip_prefix\(", True),
        ("strip_suffixes", r"korvel::strip_suffixes\(", True),
    ],
    "Stemmer::stem_staged",
)
if declined_count:
    stem_rows, _ = load("stem", "declined")
    staged_rows, _ = load("staged", "declined")
    through_stem = figures(find(stem_rows, STEM), declined_count)
    alone = figures(find(staged_rows, STAGED), declined_count)
    print(f"The {declined_count:,} declined tokens: Stemmer::stem {through_stem[0]:.1f} instructions a word, "
          f"Stemmer::stem_staged {alone[0]:.1f}: {through_stem[0] - alone[0]:.1f} more for trying the fast path "
          f"({through_stem[2] - alone[2]:+.2f} mispredicted)")
PY
