#!/usr/bin/env bash
# Prints where Stemmer::stem spends its work, stage by stage, for a token
# file: instructions, conditional and indirect branches, and mispredicted
# branches per word, counted by callgrind (valgrind) with its branch
# simulator. Counts, unlike times, repeat exactly for the same binary and
# input, whatever else the machine is doing.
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

out="$build/callgrind.out"
valgrind --tool=callgrind --branch-sim=yes --toggle-collect=korvel_profile_stem_all \
  --callgrind-out-file="$out" "$build/bench/korvel_profile" "$tokens" "$mode" 2>/dev/null
callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$build/callgrind.txt"

python3 - "$build/callgrind.txt" "$tokens" "$mode" <<'PY'
import re
import sys

annotated, tokens, mode = sys.argv[1:]
count = sum(1 for _ in open(tokens, encoding="utf-8"))
events, rows = None, {}
FIELD = r"\s*([\d,]+ \(\s*[\d.]+%\)|\.)"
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
    values = {event: int(field.split()[0].replace(",", "")) if field != "." else 0 for event, field in zip(events, fields)}
    name = match.group(len(events) + 1).split(":", 1)[1]  # file:function
    rows.setdefault(name, values)

STAGES = [
    ("Stemmer::stem", r"korvel::Stemmer::stem\("),
    ("fold_case", r"korvel::fold_case\("),
    ("normalise_spelling", r"korvel::normalise_spelling\("),
    ("strip_punctuation", r"korvel::strip_punctuation\("),
    ("irregular forms lookup", r"korvel::IrregularForms::lookup\("),
    ("strip_prefix", r"korvel::strip_prefix\("),
    ("strip_suffixes", r"korvel::strip_suffixes\("),
]


def find(pattern):
    for name, values in rows.items():
        if re.search(pattern, name):
            return values
    return None


def per_word(values, keys):
    return sum(values.get(key, 0) for key in keys) / count


print(f"{count:,} tokens from {tokens}, {mode}; callgrind counts per word (inclusive)")
print("| stage | instructions | branches | mispredicted |")
print("| --- | ---: | ---: | ---: |")
found = {}
for label, pattern in STAGES:
    values = find(pattern)
    if values is None:
        print(f"| {label} | (inlined) | | |")
        continue
    found[label] = values
    ir, branches, missed = per_word(values, ["Ir"]), per_word(values, ["Bc", "Bi"]), per_word(values, ["Bcm", "Bim"])
    print(f"| {label} | {ir:.1f} | {branches:.1f} | {missed:.2f} |")
if "Stemmer::stem" in found:
    whole = found["Stemmer::stem"]
    parts = [values for label, values in found.items() if label != "Stemmer::stem"]
    rest = {key: whole.get(key, 0) - sum(part.get(key, 0) for part in parts) for key in whole}
    print(
        f"| other: the driver, calls, and what is inlined into it | {per_word(rest, ['Ir']):.1f} | {per_word(rest, ['Bc', 'Bi']):.1f} "
        f"| {per_word(rest, ['Bcm', 'Bim']):.2f} |"
    )
PY
