"""How stem binds and converts its arguments, and what each failure looks like."""

import signal
import subprocess
import sys
import textwrap

import pytest

import korvel
from korvel import stem


class Outer:
    class Inner:
        pass


class NamelessMeta(type):
    def __getattribute__(cls, name):
        if name == "__qualname__":
            raise RuntimeError("no name today")
        return super().__getattribute__(name)


class NumberedMeta(type):
    def __getattribute__(cls, name):
        return 7 if name == "__qualname__" else super().__getattribute__(name)


class Nameless(metaclass=NamelessMeta):
    pass


class Numbered(metaclass=NumberedMeta):
    pass


class Text(str):
    pass


class Shown(str):
    def __str__(self):
        return "shown"


def conversion(type_name, parameter):
    return f"argument '{parameter}': '{type_name}' object cannot be converted to 'str'"


ERRORS = [
    # (positional, keywords, exception, message)
    ((), {}, TypeError, "stem() missing 1 required positional argument: 'word'"),
    ((), {"mode": "conservative"}, TypeError, "stem() missing 1 required positional argument: 'word'"),
    ((), {"mode": 5}, TypeError, "stem() missing 1 required positional argument: 'word'"),
    (("a", "b", "c"), {}, TypeError, "stem() takes from 1 to 2 positional arguments but 3 were given"),
    ((1, 2, 3), {}, TypeError, "stem() takes from 1 to 2 positional arguments but 3 were given"),
    (tuple("abcdefghij"), {}, TypeError, "stem() takes from 1 to 2 positional arguments but 10 were given"),
    (("a", "b", "c"), {"foo": 1}, TypeError, "stem() takes from 1 to 2 positional arguments but 3 were given"),
    (("a",), {"foo": 1}, TypeError, "stem() got an unexpected keyword argument 'foo'"),
    ((), {"foo": 1}, TypeError, "stem() got an unexpected keyword argument 'foo'"),
    (("a",), {"Word": 1}, TypeError, "stem() got an unexpected keyword argument 'Word'"),
    (("a",), {"mode ": 1}, TypeError, "stem() got an unexpected keyword argument 'mode '"),
    (("a",), {"\udc80": 1}, TypeError, "stem() got an unexpected keyword argument '\udc80'"),
    (("a",), {"word": "b"}, TypeError, "stem() got multiple values for argument 'word'"),
    (("a", "b"), {"mode": "c"}, TypeError, "stem() got multiple values for argument 'mode'"),
    (("a",), {"mode": "x", "word": "y"}, TypeError, "stem() got multiple values for argument 'word'"),
    ((1,), {}, TypeError, conversion("int", "word")),
    ((), {"word": 1}, TypeError, conversion("int", "word")),
    ((None,), {}, TypeError, conversion("NoneType", "word")),
    ((b"kuca",), {}, TypeError, conversion("bytes", "word")),
    ((Outer.Inner(),), {}, TypeError, conversion("Outer.Inner", "word")),
    ((Nameless(),), {}, TypeError, conversion("<failed to extract type name>", "word")),
    (("a", Numbered()), {}, TypeError, conversion("<failed to extract type name>", "mode")),
    (("a", 1), {}, TypeError, conversion("int", "mode")),
    (("a", None), {}, TypeError, conversion("NoneType", "mode")),
    (("a",), {"mode": None}, TypeError, conversion("NoneType", "mode")),
    ((1, 1), {}, TypeError, conversion("int", "word")),
    (("\ud800",), {}, UnicodeEncodeError, None),
    (("a\udfffb",), {}, UnicodeEncodeError, None),
    ((Text("\ud800"),), {}, UnicodeEncodeError, None),
    ((), {"word": "\ud800"}, UnicodeEncodeError, None),
    ((Text,), {}, TypeError, conversion("type", "word")),
    (("a", "\udfff"), {}, UnicodeEncodeError, None),
    (("\ud800", 1), {}, UnicodeEncodeError, None),
]


@pytest.mark.parametrize("args, kwargs, error, message", ERRORS)
def test_failures_raise_the_exact_exception(args, kwargs, error, message):
    with pytest.raises(BaseException) as caught:
        stem(*args, **kwargs)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message


def test_argument_errors_carry_no_cause():
    with pytest.raises(TypeError) as caught:
        stem(1)
    assert caught.value.__cause__ is None


def test_lone_surrogate_error_is_the_interpreters_own():
    with pytest.raises(UnicodeEncodeError) as caught:
        stem("ab\ud800")
    assert caught.value.encoding == "utf-8"
    assert caught.value.reason == "surrogates not allowed"


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (("kuća",), {}),
        ((Text("kuća"),), {}),
        (("kuća", "aggressive"), {}),
        ((), {"word": "kuća"}),
        ((), {"word": "kuća", "mode": "conservative"}),
        ((), {"mode": "conservative", "word": "kuća"}),
        (("kuća",), {"mode": "whatever"}),
    ],
)
def test_accepted_call_shapes(args, kwargs):
    assert type(stem(*args, **kwargs)) is str


def test_str_subclasses_are_read_as_their_text():
    result = stem(Text("kuća"), Text("Conservative"))
    assert type(result) is str
    assert result == stem("kuća", "conservative")


def test_nul_and_empty_words_reach_the_stemmer_whole():
    assert stem("") == ""
    assert stem("a\x00b") == "a\x00b"


def test_keyword_names_that_are_str_subclasses():
    assert stem("ljudi", **{Text("mode"): "conservative"}) == "čovjek"
    with pytest.raises(TypeError) as caught:
        stem("a", **{Shown("foo"): 1})
    assert str(caught.value) == "stem() got an unexpected keyword argument 'shown'"


def test_keyword_name_that_is_not_a_str(probe):
    with pytest.raises(TypeError) as caught:
        probe.vectorcall(stem, ("kuća", 1), (5,))
    assert str(caught.value) == "'int' object cannot be converted to 'str'"


def test_keyword_values_follow_the_positional_ones(probe):
    assert probe.vectorcall(stem, ("kuća", "conservative"), ("mode",)) == stem("kuća", "conservative")
    with pytest.raises(TypeError, match="multiple values for argument 'word'"):
        probe.vectorcall(stem, ("kuća", "kuća"), ("word",))


def test_module_has_no_fault_class_attribute():
    assert not any(isinstance(v, type) and issubclass(v, BaseException) for v in vars(korvel).values())


class Interrupted(BaseException):
    """Derives from BaseException alone, as KeyboardInterrupt does."""


class Refused(LookupError):
    pass


def type_whose_name_raises(error):
    """An instance of a class whose metaclass raises `error` when asked for __qualname__."""

    class Meta(type):
        def __getattribute__(cls, name):
            if name == "__qualname__":
                raise error
            return super().__getattribute__(name)

    return Meta("Hidden", (), {})()


# The three places a type name is read: the word, the mode, a keyword name.
NAME_LOOKUP_PATHS = {
    "word": lambda probe, value: stem(value),
    "mode": lambda probe, value: stem("kuća", value),
    "keyword name": lambda probe, value: probe.vectorcall(stem, ("kuća", 1), (value,)),
}

STAND_IN = "'<failed to extract type name>' object cannot be converted to 'str'"


@pytest.mark.parametrize("path", NAME_LOOKUP_PATHS)
@pytest.mark.parametrize(
    "error, passes_through",
    [
        (RuntimeError("no name"), False),
        (TypeError("no name"), False),
        (Refused("no name"), False),
        (KeyboardInterrupt(), True),
        (SystemExit(3), True),
        (MemoryError(), True),
        (GeneratorExit(), True),
        (Interrupted("stop"), True),
    ],
    ids=lambda value: type(value).__name__ if isinstance(value, BaseException) else None,
)
def test_a_failing_type_name_lookup(probe, path, error, passes_through):
    with pytest.raises(BaseException) as caught:
        NAME_LOOKUP_PATHS[path](probe, type_whose_name_raises(error))
    if passes_through:
        assert caught.value is error
    else:
        assert type(caught.value) is TypeError
        assert str(caught.value).endswith(STAND_IN)


# How SIGINT stands when the child starts: a suite may be started with it
# ignored (a non-interactive shell starts `&` jobs so, as some CI launchers
# do), and a child inherits that.
@pytest.mark.parametrize("inherited", [signal.SIG_DFL, signal.SIG_IGN], ids=["sigint-default", "sigint-ignored"])
def test_an_interrupt_during_the_type_name_lookup_reaches_the_caller(inherited):
    code = textwrap.dedent(
        """
        import os, signal, threading, time
        import korvel

        print("ignored" if signal.getsignal(signal.SIGINT) is signal.SIG_IGN else "default")
        signal.signal(signal.SIGINT, signal.default_int_handler)

        class Slow(type):
            def __getattribute__(cls, name):
                if name == "__qualname__":
                    time.sleep(2)
                return super().__getattribute__(name)

        threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            korvel.stem(Slow("Hidden", (), {})())
        except KeyboardInterrupt:
            print("KeyboardInterrupt")
        except TypeError as error:
            print("TypeError", error)
        """
    )
    result = subprocess.run(
        [sys.executable, "-c", code],
        capture_output=True,
        text=True,
        timeout=60,
        preexec_fn=lambda: signal.signal(signal.SIGINT, inherited),
    )
    started = "ignored" if inherited is signal.SIG_IGN else "default"
    assert result.stdout.split() == [started, "KeyboardInterrupt"], result.stdout + result.stderr
