#!/usr/bin/env python3
"""Prints the tables of bench/profile.sh from its callgrind runs.

    python3 bench/profile_report.py BUILD_DIR TOKEN_FILE MODE [--lto LTO_DIR]

BUILD_DIR holds, for each entry point (stem, staged) and set of words (all,
declined), the annotated counts callgrind.<entry>.<words>.txt
(callgrind_annotate --inclusive=yes) and run.<entry>.<words>.txt, whose first
field is the number of tokens stemmed. The figures are each function's
inclusive counts divided by that number; TOKEN_FILE and MODE only name the
run. LTO_DIR holds the same runs of the build with link-time optimisation,
where only callgrind's own output, callgrind.<entry>.<words>.out, is read:
its total is the whole collected loop. See bench/profile.sh for the method.
"""

import argparse
import re
import sys

FIELD = r"\s*([\d,]+ \(\s*[\d.]+%\)|\.)"
STEM = r"korvel::Stemmer::stem\("
STAGED = r"korvel::Stemmer::stem_staged\("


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
        values = {e: int(f.split()[0].replace(",", "")) if f != "." else 0 for e, f in zip(events, fields, strict=True)}
        name = match.group(len(events) + 1).split(":", 1)[1]  # file:function
        rows.setdefault(name, values)
    return rows


def load(build, entry, words):
    rows = read_rows(f"{build}/callgrind.{entry}.{words}.txt")
    count = int(open(f"{build}/run.{entry}.{words}.txt").read().split()[0])
    return rows, count


def collected(out_file):
    """The totals of a callgrind output file, by event: what the collected
    function (--toggle-collect) cost with all it called."""
    events = totals = None
    for line in open(out_file, encoding="utf-8", errors="replace"):
        if line.startswith("events:"):
            events = line.split()[1:]
        elif line.startswith(("summary:", "totals:")):
            totals = [int(value) for value in line.split()[1:]]
    if not events or not totals or not totals[0]:
        raise SystemExit(f"{out_file}: callgrind collected nothing (is korvel_profile_stem_all in the driver?)")
    return dict(zip(events, totals, strict=False))


def lto_tables(lto):
    """Stemmer::stem and the stages alone in the build with link-time
    optimisation, counted whole, over every token and the declined ones."""
    runs = {}
    for entry in ("stem", "staged"):
        for words in ("all", "declined"):
            count = int(open(f"{lto}/run.{entry}.{words}.txt").read().split()[0])
            runs[entry, words] = (figures(collected(f"{lto}/callgrind.{entry}.{words}.out"), count), count)
    print(
        "In the build that ships (Release with link-time optimisation, as the wheel is built), the pipeline "
        "is inlined into the driver's loop, which is counted whole (its own few instructions included):"
    )
    print("| loop over | instructions | branches | mispredicted |")
    print("| --- | ---: | ---: | ---: |")
    names = {"stem": "Stemmer::stem", "staged": "Stemmer::stem_staged"}
    for (entry, words), ((ir, branches, missed), count) in runs.items():
        if count:
            label = "every token" if words == "all" else f"the {count:,} declined tokens"
            print(f"| {names[entry]}, {label} | {ir:.1f} | {branches:.1f} | {missed:.2f} |")
    print()
    (stem_ir, _, stem_missed), declined = runs["stem", "declined"]
    (staged_ir, _, staged_missed), _ = runs["staged", "declined"]
    print(f"Stemmer::stem with LTO: {runs['stem', 'all'][0][0]:.1f} instructions a word over every token.")
    if declined:
        print(
            f"The {declined:,} declined tokens with LTO: Stemmer::stem {stem_ir:.1f} instructions a word, "
            f"Stemmer::stem_staged {staged_ir:.1f}: {stem_ir - staged_ir:+.1f} for trying the fast path "
            f"({stem_missed - staged_missed:+.2f} mispredicted)"
        )


def find(rows, pattern):
    for name, values in rows.items():
        if re.search(pattern, name):
            return values
    return None


def figures(values, count):
    def total(keys):
        return sum(values.get(key, 0) for key in keys) / max(count, 1)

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


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the folder of the callgrind runs")
    parser.add_argument("tokens", help="the token file profiled")
    parser.add_argument("mode", help="the mode profiled")
    parser.add_argument("--lto", help="the folder of the same runs in the build with link-time optimisation")
    arguments = parser.parse_args(argv)
    build, tokens, mode = arguments.build, arguments.tokens, arguments.mode

    rows, count = load(build, "stem", "all")
    _, declined_count = load(build, "stem", "declined")
    print(
        f"{count:,} tokens from {tokens}, {mode}; the fast path takes {count - declined_count:,} "
        f"({100 * (count - declined_count) / count:.1f} %); callgrind counts per word (inclusive)"
    )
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
    rows, count = load(build, "staged", "all")
    table(
        "Stemmer::stem_staged, over every token, stage by stage:",
        rows,
        count,
        [
            ("Stemmer::stem_staged", STAGED, False),
            ("fold_case", r"korvel::fold_case\(", True),
            ("normalise_spelling", r"korvel::normalise::normalise_spelling\(", True),
            ("strip_punctuation", r"korvel::strip_punctuation\(", True),
            ("irregular forms lookup", r"korvel::IrregularForms::lookup\(", True),
            ("strip_prefix", r"korvel::strip_prefix\(", True),
            ("strip_suffixes", r"korvel::strip_suffixes\(", True),
        ],
        "Stemmer::stem_staged",
    )
    if declined_count:
        stem_rows, _ = load(build, "stem", "declined")
        staged_rows, _ = load(build, "staged", "declined")
        through_stem = figures(find(stem_rows, STEM), declined_count)
        alone = figures(find(staged_rows, STAGED), declined_count)
        print(
            f"The {declined_count:,} declined tokens: Stemmer::stem {through_stem[0]:.1f} instructions a word, "
            f"Stemmer::stem_staged {alone[0]:.1f}: {through_stem[0] - alone[0]:.1f} more for trying the fast path "
            f"({through_stem[2] - alone[2]:+.2f} mispredicted)"
        )
    if arguments.lto:
        print()
        lto_tables(arguments.lto)
    return 0


if __name__ == "__main__":
    sys.exit(main())
