"""What an import of korvel gives: the module, its one function, and the
rule that the module is initialised once per process."""

import inspect
import os
import shutil
import subprocess
import sys
import textwrap
import types

import pytest
from conftest import FREE_THREADED, unavailable

import korvel

IMPORT_MACHINERY = {"__package__", "__loader__", "__spec__", "__file__"}


def test_module_holds_exactly_stem_and_all():
    assert set(vars(korvel)) - IMPORT_MACHINERY == {"__name__", "__doc__", "stem", "__all__"}
    assert korvel.__name__ == "korvel"
    assert korvel.__all__ == ["stem"]
    assert type(korvel.__all__) is list and type(korvel.__all__[0]) is str


def test_docstring_is_one_sentence_about_a_native_module():
    doc = korvel.__doc__
    assert doc.count(". ") == 0 and doc.endswith(".")
    assert "natively implemented Python module" in doc


def test_stem_is_a_builtin_bound_to_the_module():
    stem = korvel.stem
    assert isinstance(stem, types.BuiltinFunctionType)
    assert stem.__name__ == "stem"
    assert stem.__qualname__ == "stem"
    assert stem.__module__ == "korvel"
    assert stem.__self__ is korvel
    assert stem.__doc__ is None
    assert stem.__text_signature__ == '(word, mode="aggressive")'
    assert str(inspect.signature(stem)) == "(word, mode='aggressive')"


def test_star_import_gives_stem():
    namespace = {}
    exec("from korvel import *", namespace)
    assert namespace["stem"] is korvel.stem


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True)


def test_second_initialisation_is_refused_and_first_module_stays_usable():
    result = run_python(
        """
        import sys
        import korvel
        first = korvel
        del sys.modules["korvel"]
        for attempt in range(2):
            try:
                import korvel
            except ImportError as error:
                print("refused:", error)
            else:
                print("imported again")
        print(first.stem("abc"))
        """
    )
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[:2] == ["refused: korvel may be initialised only once per interpreter process"] * 2
    assert lines[2] == "abc"


def test_the_library_exports_only_its_initialiser():
    nm = shutil.which("nm")
    if nm is None:
        unavailable("nm is not installed: apt-get install binutils")
    listing = subprocess.run([nm, "-D", "--defined-only", korvel.__file__], capture_output=True, text=True, check=True)
    symbols = [line.split()[-1] for line in listing.stdout.splitlines() if line.strip()]
    assert symbols == ["PyInit_korvel"]


def test_library_file_carries_the_extension_suffix():
    import importlib.machinery

    assert korvel.__file__.endswith(tuple(importlib.machinery.EXTENSION_SUFFIXES))
    assert korvel.__file__.rsplit("/", 1)[-1].startswith("korvel.")


# Whether the GIL is on after `import korvel`, in a fresh interpreter whose
# warnings are errors: on a free-threaded build, importing a module that
# needs the GIL turns it on with a RuntimeWarning. The GIL can still be
# forced on, by the environment or the command line; a GIL build has it on.
GIL_AFTER_IMPORT = """
import sys
import korvel
assert korvel.stem("kuca") == "kuć"
print(getattr(sys, "_is_gil_enabled", lambda: True)())
"""


@pytest.mark.parametrize(
    "environment, options, on_free_threaded",
    [
        ({}, [], False),
        ({"PYTHON_GIL": "1"}, [], True),
        ({}, ["-X", "gil=1"], True),
    ],
    ids=["as-declared", "PYTHON_GIL=1", "-X gil=1"],
)
def test_import_leaves_the_gil_as_the_build_and_the_user_set_it(environment, options, on_free_threaded):
    env = {name: value for name, value in os.environ.items() if name != "PYTHON_GIL"} | environment
    result = subprocess.run(
        [sys.executable, "-W", "error::RuntimeWarning", *options, "-c", GIL_AFTER_IMPORT],
        capture_output=True,
        text=True,
        env=env,
    )
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert result.stdout.strip() == str(on_free_threaded if FREE_THREADED else True)
