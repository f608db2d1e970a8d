"""Fuzzes korvel.stem from Python with arbitrary objects and keywords.

    python3 tests/fuzz/stem_call_fuzzer.py [CORPUS_DIR] -max_total_time=60

Every call must either return a str or raise one of the exceptions a
caller can meet (TypeError, UnicodeEncodeError); anything else, and any
crash, is a finding. Needs atheris (pip install atheris).
"""

import sys

import atheris

with atheris.instrument_imports():
    import korvel

EXPECTED = (TypeError, UnicodeEncodeError)
NAMES = ["word", "mode", "Word", "MODE", "words", "", "x", "\udc80", "mode\x00"]


class Text(str):
    pass


# The harness itself is instrumented: korvel is native code, so the
# coverage that guides atheris is which kinds of objects and keywords, and
# which outcomes, the inputs reach.
@atheris.instrument_func
def make_object(data: atheris.FuzzedDataProvider):
    kind = data.ConsumeIntInRange(0, 9)
    if kind == 0:
        return data.ConsumeUnicode(data.ConsumeIntInRange(0, 64))
    if kind == 1:
        return data.ConsumeUnicodeNoSurrogates(data.ConsumeIntInRange(0, 64))
    if kind == 2:
        return Text(data.ConsumeUnicodeNoSurrogates(data.ConsumeIntInRange(0, 16)))
    if kind == 3:
        return data.ConsumeBytes(data.ConsumeIntInRange(0, 16))
    if kind == 4:
        return data.ConsumeInt(8)
    if kind == 5:
        return None
    if kind == 6:
        return data.ConsumeFloat()
    if kind == 7:
        return [data.ConsumeUnicodeNoSurrogates(4)]
    if kind == 8:
        return object()
    return data.PickValueInList(["conservative", "CONSERVATIVE", "aggressive", "", "conservative "])


@atheris.instrument_func
def TestOneInput(raw: bytes) -> None:
    data = atheris.FuzzedDataProvider(raw)
    args = [make_object(data) for _ in range(data.ConsumeIntInRange(0, 3))]
    kwargs = {}
    for _ in range(data.ConsumeIntInRange(0, 2)):
        name = data.PickValueInList(NAMES) if data.ConsumeBool() else data.ConsumeUnicode(6)
        kwargs[name] = make_object(data)
    try:
        result = korvel.stem(*args, **kwargs)
    except EXPECTED:
        return
    if type(result) is not str:
        raise AssertionError(f"stem returned {type(result).__name__}")


def main() -> None:
    atheris.Setup(sys.argv, TestOneInput)
    atheris.Fuzz()


if __name__ == "__main__":
    main()
