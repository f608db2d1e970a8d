"""korvel in long runs over unclean text: nothing leaks, threads agree, huge
words are handled in proportion to their size, and the import stays safe."""

import gc
import os
import random
import subprocess
import sys
import textwrap
import threading

import pytest
from conftest import EMULATED, FREE_THREADED, SANITIZED, corpus_text, only_where

import korvel

# Growth of resident memory allowed over a long run: a leak of even a few
# bytes a call would show as megabytes here.
FLAT_BOUND_BYTES = 2 * 1024 * 1024

# Under a sanitizer these measure its allocator, not korvel: they run on
# every other build.
needs_plain_allocator = only_where(not SANITIZED, "a sanitizer's quarantine makes resident memory grow by design")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def mixed_words(count=20000):
    words = corpus_text("hr-text-tokens.txt").split("\n")[:count]
    generator = random.Random(8)
    alphabet = "abcčćdđefghijklmnoprsštuvzžABCČĆŠŽ,.?!-'ΣΑİ\u212a𝄞"
    while len(words) < count:
        words.append("".join(generator.choice(alphabet) for _ in range(generator.randrange(0, 14))))
    return words


class Text(str):
    pass


@needs_plain_allocator
def test_a_million_calls_keep_memory_flat():
    words = mixed_words()
    # Warm-up, the same calls as below: the UTF-8 forms cached in the str
    # objects, and, under an emulator, the code of both calls translated.
    for word in words:
        korvel.stem(word)
        korvel.stem(word, mode="conservative")
    before = resident_bytes()
    for _ in range(25):
        for word in words:
            korvel.stem(word)
            korvel.stem(word, mode="conservative")
    # 25 rounds of 20,000 words, two calls each: a million calls.
    assert resident_bytes() - before < FLAT_BOUND_BYTES


def fresh(text):
    """A str object of its own, not shared with the rest of the process."""
    return "".join(list(text))


# Objects of the test's own, so that their reference counts move only if
# korvel keeps or drops a reference it should not.
WORD, OTHER, BIG, RAW, SURROGATE = fresh("kuca"), fresh("ljudi"), 10**30, bytes([1, 2, 3]), fresh("ab\ud800")
ERROR_CALLS = [
    ((), {}),
    ((WORD, OTHER, OTHER), {}),
    ((WORD,), {"foo": BIG}),
    ((WORD,), {"word": OTHER}),
    ((WORD, OTHER), {"mode": OTHER}),
    ((BIG,), {}),
    ((None,), {}),
    ((RAW,), {}),
    ((WORD, None), {}),
    ((WORD, BIG), {}),
    ((), {"mode": OTHER}),
    ((SURROGATE,), {}),
    ((WORD, SURROGATE), {}),
    ((Text("\ud800"),), {}),
]
COUNTED = [WORD, OTHER, BIG, RAW, SURROGATE, ERROR_CALLS[-1][0][0]]


def test_every_error_path_leaks_nothing():
    argument_objects = COUNTED
    types = [TypeError, UnicodeEncodeError, Text]

    def run_all(times):
        for args, kwargs in ERROR_CALLS:
            for _ in range(times):
                try:
                    korvel.stem(*args, **kwargs)
                except (TypeError, UnicodeEncodeError):
                    pass
                else:
                    raise AssertionError(f"stem{args, kwargs} did not fail")

    run_all(100)
    gc.collect()
    object_counts = [sys.getrefcount(value) for value in argument_objects]
    type_counts = [sys.getrefcount(kind) for kind in types]
    before = resident_bytes()
    run_all(20000)
    gc.collect()
    assert [sys.getrefcount(value) for value in argument_objects] == object_counts
    assert [sys.getrefcount(kind) for kind in types] == type_counts
    if not SANITIZED:
        assert resident_bytes() - before < FLAT_BOUND_BYTES


def test_successful_calls_keep_reference_counts():
    word = Text("Najljepsih,")
    mode = Text("Conservative")
    gc.collect()
    counts = (sys.getrefcount(word), sys.getrefcount(mode), sys.getrefcount(Text), sys.getrefcount(str))
    for _ in range(20000):
        result = korvel.stem(word, mode=mode)
        assert type(result) is str
        result = korvel.stem(word=word)
    del result
    gc.collect()
    assert (sys.getrefcount(word), sys.getrefcount(mode), sys.getrefcount(Text), sys.getrefcount(str)) == counts


def test_many_threads_agree_with_one():
    words = mixed_words(5000)
    expected = {mode: [korvel.stem(word, mode) for word in words] for mode in ("aggressive", "conservative")}
    failures = []
    threads_count = 16
    start = threading.Barrier(threads_count)

    def work(offset):
        start.wait()  # all at once, so that calls overlap where they can
        for mode in ("conservative", "aggressive"):
            for n in range(len(words)):
                i = (n + offset) % len(words)
                if korvel.stem(words[i], mode) != expected[mode][i]:
                    failures.append((mode, words[i]))

    threads = [threading.Thread(target=work, args=(t * 613,)) for t in range(threads_count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    # On a free-threaded build the calls above ran in parallel: nothing,
    # korvel's import included, turned the GIL on.
    assert getattr(sys, "_is_gil_enabled", lambda: True)() is not FREE_THREADED


def test_empty_and_punctuation_only_words():
    for mode in ("aggressive", "conservative"):
        assert korvel.stem("", mode) == ""
        assert korvel.stem("?!.,:;" * 1000, mode) == ""


# Each huge word is stemmed in a fresh interpreter, which reports the stem
# and how far its peak memory rose during the call.
HUGE = textwrap.dedent(
    """
    import json, resource, sys
    import korvel
    unit, count, tail, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    word = unit * count + tail
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    stem = korvel.stem(word, mode)
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"head": stem[:6], "tail": stem[-12:], "length": len(stem),
                      "grown": (after - before) * 1024, "size": len(word.encode())}))
    """
)


@needs_plain_allocator
@pytest.mark.parametrize(
    "unit, count, tail, mode, stem_end, stem_length",
    [
        # Long words that end like short ones lose what the short ones lose.
        ("x", 20_000_000, "gradovi", "aggressive", "xxxgrad", 20_000_004),
        ("x", 20_000_000, "moramo", "conservative", "xxmoram", 20_000_005),
        ("ž", 10_000_000, "kuća", "aggressive", "žžžkuć", 10_000_003),
        ("𝄞", 5_000_000, "ovi", "aggressive", "𝄞𝄞𝄞", 5_000_000),
        # The letter rules rewrite every letter: z before d, and each dz.
        ("zdz", 7_000_000, "", "aggressive", "ždžždž", 21_000_000),
    ],
)
def test_huge_words_are_stemmed_in_proportion_to_their_size(unit, count, tail, mode, stem_end, stem_length):
    import json

    result = subprocess.run(
        [sys.executable, "-c", HUGE, unit, str(count), tail, mode], capture_output=True, text=True, check=True
    )
    report = json.loads(result.stdout)
    assert report["tail"].endswith(stem_end)
    assert report["length"] == stem_length
    # The word in UTF-8, the pipeline's forms and the result str: a handful
    # of copies, never more than the word's size times a small constant.
    assert report["grown"] < 8 * report["size"]


# Peak memory of one call on a long ASCII word, as the process's peak of
# address space (VmPeak) rose during it: every buffer counts whole, touched
# or not, as it does against a memory limit.
PEAK = """
import sys
import korvel

def high_water():
    line = next(l for l in open("/proc/self/status") if l.startswith("VmPeak:"))
    return int(line.split()[1]) * 1024

unit = sys.argv[2] if len(sys.argv) > 2 else "x"
word = unit * (int(sys.argv[1]) // len(unit))
before = high_water()
stem = korvel.stem(word)
print((high_water() - before) / len(word))
"""


@needs_plain_allocator
@pytest.mark.parametrize("length", [100_000_000, 100_000_007])
def test_a_long_word_costs_two_copies_of_itself_whatever_its_length(length):
    # The pipeline's form and the result str: lower-casing reserves the
    # word's size once and never grows, also when the length is not a
    # multiple of the eight bytes it stores at a time.
    result = subprocess.run([sys.executable, "-c", PEAK, str(length)], capture_output=True, text=True, check=True)
    assert float(result.stdout) < 2.2


# Address space left for one call on a word, in copies of the word. On a
# GIL build: room for the pipeline's copy but not for the result str too.
# A free-threaded build's object allocator reserves about a gigabyte of
# address space at start, and the result str fits in that reserve, so there
# the room is less than the pipeline's own copy, which then fails first.
ROOM_IN_WORDS = 0.5 if FREE_THREADED else 1.5


@needs_plain_allocator
def test_the_letter_rules_reserve_their_greatest_growth_once():
    # "zdz" becomes "ždž": the rewritten form is 5/3 of the word, reserved
    # once while the folded copy is alive (8/3 of the word at that moment).
    # The peak comes after, as CPython decodes the stem: its UTF-8 length in
    # one byte a character, widened to two on meeting ž (5/3 + 10/3 beside
    # the form's 5/3, about 6.7 in all). A reservation short of 5/3 grows
    # the form a second time, and the peak reaches 8. (Under qemu-user the
    # emulator's own mappings add about 0.4 of the word.)
    result = subprocess.run([sys.executable, "-c", PEAK, "60000000", "zdz"], capture_output=True, text=True, check=True)
    assert float(result.stdout) < 7.5


@needs_plain_allocator
@only_where(EMULATED != "qemu-user", "qemu-user ignores setrlimit(RLIMIT_AS): no allocation ever fails")
def test_memory_exhausted_by_a_huge_word_is_memory_error():
    # (The sanitizer runtime reserves address space of its own, so the limit
    # means nothing there.)
    code = f"""
        import resource, korvel
        w = "x" * 100_000_008
        vm = next(int(l.split()[1]) * 1024 for l in open("/proc/self/status") if l.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + int({ROOM_IN_WORDS} * len(w)), resource.RLIM_INFINITY))
        try:
            korvel.stem(w)
        except MemoryError:
            print("MemoryError")
        except BaseException as error:
            print(type(error).__name__, error)
    """
    result = run_python(code)
    assert result.stdout.strip() == "MemoryError"
    assert result.stderr == ""


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True)
