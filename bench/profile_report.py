#!/usr/bin/env python3
"""Prints the tables of bench/profile.sh from its callgrind runs.

    python3 bench/profile_report.py [--mode MODE] [--json OUT] FOLDER=TOKEN_FILE ...

Each FOLDER holds, for one token file, for each entry point (stem, staged)
and set of words (all, declined), the annotated counts
callgrind.<entry>.<words>.txt (callgrind_annotate --inclusive=yes) and
run.<entry>.<words>.txt, whose first field is the number of tokens stemmed.
The figures are each function's inclusive counts divided by that number;
TOKEN_FILE and MODE only name the run. FOLDER/lto/<mode>, when there,
holds the same runs of the build with link-time optimisation in that mode
(aggressive, conservative), where only callgrind's own output,
callgrind.<entry>.<words>.out, is read: its total is the whole collected
loop. With --json OUT the figures are also written to OUT, with
the command and the commit. See bench/profile.sh for the method.
"""

import argparse
import os
import re
import sys
from pathlib import Path

from benchlib import write_json

FIELD = r"\s*([\d,]+ \(\s*[\d.]+%\)|\.)"
STEM = r"korvel::Stemmer::stem\("
STAGED = r"korvel::Stemmer::stem_staged\("
SUFFIXES = r"korvel::strip_suffixes(_in_form)?\("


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


def lto_figures(lto):
    """Stemmer::stem and the stages alone in the build with link-time
    optimisation, counted whole, over every token and the declined ones."""
    runs = {}
    for entry in ("stem", "staged"):
        for words in ("all", "declined"):
            count = int(open(f"{lto}/run.{entry}.{words}.txt").read().split()[0])
            ir, branches, missed = figures(collected(f"{lto}/callgrind.{entry}.{words}.out"), count)
            runs[f"{entry} {words}"] = {
                "tokens": count,
                "instructions": ir,
                "branches": branches,
                "mispredicted": missed,
            }
    return runs


def print_lto(runs, mode):
    print(
        f"In the build that ships (Release with link-time optimisation, as the wheel is built), {mode}: the "
        "pipeline is inlined into the driver's loop, which is counted whole (its own few instructions included):"
    )
    print("| loop over | instructions | branches | mispredicted |")
    print("| --- | ---: | ---: | ---: |")
    names = {"stem": "Stemmer::stem", "staged": "Stemmer::stem_staged"}
    for key, run in runs.items():
        entry, words = key.split()
        if run["tokens"]:
            label = "every token" if words == "all" else f"the {run['tokens']:,} declined tokens"
            print(
                f"| {names[entry]}, {label} | {run['instructions']:.1f} | {run['branches']:.1f} "
                f"| {run['mispredicted']:.2f} |"
            )
    print()
    stem, staged = runs["stem declined"], runs["staged declined"]
    print(
        f"Stemmer::stem with LTO, {mode}: {runs['stem all']['instructions']:.1f} instructions and "
        f"{runs['stem all']['mispredicted']:.2f} mispredicted branches a word over every token."
    )
    if stem["tokens"]:
        print(
            f"The {stem['tokens']:,} declined tokens with LTO: Stemmer::stem {stem['instructions']:.1f} instructions "
            f"a word, Stemmer::stem_staged {staged['instructions']:.1f}: "
            f"{stem['instructions'] - staged['instructions']:+.1f} for trying the fast path "
            f"({stem['mispredicted'] - staged['mispredicted']:+.2f} mispredicted)"
        )


def find(rows, pattern):
    """The counts of the function matching `pattern`, or, for a tuple of
    patterns (functions that never call each other), their sum."""
    if isinstance(pattern, tuple):
        found = [values for values in (find(rows, one) for one in pattern) if values is not None]
        if not found:
            return None
        return {key: sum(values.get(key, 0) for values in found) for key in set().union(*found)}
    for name, values in rows.items():
        if re.search(pattern, name):
            return values
    return None


def figures(values, count):
    def total(keys):
        return sum(values.get(key, 0) for key in keys) / max(count, 1)

    return total(["Ir"]), total(["Bc", "Bi"]), total(["Bcm", "Bim"])


# The pieces of each table: the label, the function's pattern, and whether
# it is a part of the whole that "other" is the rest of.
STEM_PIECES = [
    ("Stemmer::stem", STEM, False),
    ("read_fast_word", r"korvel::read_fast_word(_sse2|_scalar)?\(", True),
    ("fast_stem", r"korvel::fast_stem\(", True),
    ("fast_spelling (in fast_stem)", r"korvel::fast_spelling\(", False),
    ("strip_prefix (both paths)", r"korvel::strip_prefix\(", False),
    # The stages' scan and the fast path's, each a function of its own.
    ("strip_suffixes (both paths)", (SUFFIXES, r"korvel::strip_suffixes_at_once\("), False),
    ("Stemmer::stem_staged (the declined words)", STAGED, True),
]
STAGED_PIECES = [
    ("Stemmer::stem_staged", STAGED, False),
    ("fold_case", r"korvel::fold_case\(", True),
    ("normalise_spelling", r"korvel::normalise::normalise_spelling\(", True),
    ("strip_punctuation", r"korvel::strip_punctuation\(", True),
    ("irregular forms lookup", r"korvel::IrregularForms::lookup\(", True),
    ("strip_prefix", r"korvel::strip_prefix\(", True),
    ("strip_suffixes", SUFFIXES, True),
]
OTHER = "other"


def pieces(rows, count, parts):
    """Each piece's counts a word (a piece inlined into its caller is left
    out), and "other": what the first, the whole, spends outside the parts."""
    found = {}
    whole, listed = None, []
    for label, pattern, part in parts:
        values = find(rows, pattern)
        if values is None:
            continue
        if whole is None:
            whole = values
        elif part:
            listed.append(values)
        found[label] = dict(zip(("instructions", "branches", "mispredicted"), figures(values, count), strict=True))
    if whole is not None:
        rest = {key: whole.get(key, 0) - sum(part.get(key, 0) for part in listed) for key in whole}
        found[OTHER] = dict(zip(("instructions", "branches", "mispredicted"), figures(rest, count), strict=True))
    return found


def profile(folder):
    """The figures of one token file's callgrind runs."""
    rows, count = load(folder, "stem", "all")
    _, declined = load(folder, "stem", "declined")
    staged_rows, staged_count = load(folder, "staged", "all")
    found = {
        "tokens": count,
        "declined": declined,
        "stem": pieces(rows, count, STEM_PIECES),
        "staged": pieces(staged_rows, staged_count, STAGED_PIECES),
    }
    if declined:
        stem_rows, _ = load(folder, "stem", "declined")
        alone_rows, _ = load(folder, "staged", "declined")
        found["declined words"] = {
            "stem": pieces(stem_rows, declined, STEM_PIECES[:1])["Stemmer::stem"],
            "staged": pieces(alone_rows, declined, STAGED_PIECES[:1])["Stemmer::stem_staged"],
        }
    modes = {mode: f"{folder}/lto/{mode}" for mode in LTO_MODES}
    if any(os.path.isdir(lto) for lto in modes.values()):
        found["lto"] = {mode: lto_figures(lto) for mode, lto in modes.items()}
    return found


# The modes of the runs with link-time optimisation, both in every run.
LTO_MODES = ("aggressive", "conservative")

# How docs/performance.md names the files, and the "other" of each table.
FILE_LABELS = {"hr-text-tokens.txt": "running text", "hr-wordforms.txt": "word forms"}
OTHER_LABELS = {
    "stem": "other: calls, and what is inlined",
    "staged": "other: the driver, calls, and what is inlined into it",
}


def docs_table(results, entry):
    files = results["files"]
    head = "| piece |" if entry == "stem" else "| stage |"
    for name in files:
        head += f" {FILE_LABELS.get(name, name)}: instructions | branches | mispredicted |"
    lines = [head, "| --- |" + " ---: | ---: | ---: |" * len(files)]
    labels = [label for label in next(iter(files.values()))[entry] if all(label in f[entry] for f in files.values())]
    for label in labels:
        cells = []
        for found in files.values():
            piece = found[entry][label]
            cells.append(f"{piece['instructions']:.1f} | {piece['branches']:.1f} | {piece['mispredicted']:.2f}")
        lines.append(f"| {OTHER_LABELS[entry] if label == OTHER else label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def stem_table(results):
    """The table of Stemmer::stem's pieces in docs/performance.md."""
    return docs_table(results, "stem")


def staged_table(results):
    """The table of the stages alone in docs/performance.md."""
    return docs_table(results, "staged")


def lto_table(results):
    """The table of docs/performance.md of Stemmer::stem and the stages
    alone in the build that ships, in both modes, over every token."""
    files = results["files"]
    head = "| loop over every token, with LTO |"
    for name in files:
        head += f" {FILE_LABELS.get(name, name)}: instructions | mispredicted |"
    lines = [head, "| --- |" + " ---: | ---: |" * len(files)]
    names = {"stem": "Stemmer::stem", "staged": "Stemmer::stem_staged"}
    for entry, name in names.items():
        for mode in LTO_MODES:
            cells = []
            for found in files.values():
                run = found["lto"][mode][f"{entry} all"]
                cells.append(f"{run['instructions']:.1f} | {run['mispredicted']:.2f}")
            lines.append(f"| {name}, {mode} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("runs", nargs="+", metavar="FOLDER=TOKEN_FILE", help="a token file's callgrind runs")
    parser.add_argument("--mode", default="aggressive", help="the mode profiled")
    parser.add_argument("--json", type=Path, help="also write the figures to this file")
    arguments = parser.parse_args(argv)
    files = {}
    for run in arguments.runs:
        folder, _, tokens = run.partition("=")
        found = files[Path(tokens).name] = profile(folder)
        count, declined = found["tokens"], found["declined"]
        print(
            f"{count:,} tokens from {tokens}, {arguments.mode}; the fast path takes {count - declined:,} "
            f"({100 * (count - declined) / count:.1f} %); callgrind counts per word (inclusive)"
        )
        if declined:
            stem, alone = found["declined words"]["stem"], found["declined words"]["staged"]
            print(
                f"The {declined:,} declined tokens: Stemmer::stem {stem['instructions']:.1f} instructions a word, "
                f"Stemmer::stem_staged {alone['instructions']:.1f}: {stem['instructions'] - alone['instructions']:.1f}"
                f" more for trying the fast path ({stem['mispredicted'] - alone['mispredicted']:+.2f} mispredicted)"
            )
        for mode, runs in found.get("lto", {}).items():
            print()
            print_lto(runs, mode)
    results = {"mode": arguments.mode, "files": files}
    print("\nStemmer::stem, over every token (stem_table):\n")
    print(stem_table(results))
    print("\nStemmer::stem_staged, over every token, stage by stage (staged_table):\n")
    print(staged_table(results))
    if all("lto" in found for found in files.values()):
        print("\nStemmer::stem and the stages alone with link-time optimisation, both modes (lto_table):\n")
        print(lto_table(results))
    write_json(arguments.json, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
