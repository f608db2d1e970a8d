"""Fault containment in the binding code, reached through the test-only probe."""

import subprocess
import sys
import textwrap
import types
from pathlib import Path

import pytest
from conftest import FREE_THREADED, python_block


def raised(call, *args):
    with pytest.raises(BaseException) as caught:
        call(*args)
    return caught.value


def test_a_fault_becomes_the_internal_fault_exception(probe):
    fault = raised(probe.fault, "message")
    kind = type(fault)
    assert kind.__module__ == "korvel" and kind.__name__ == "InternalFault"
    assert kind.__bases__ == (BaseException,)
    assert not isinstance(fault, Exception)
    assert fault.args == ("the invariant broke",)
    assert kind.__doc__


def test_the_fault_is_caught_as_the_usage_page_says(probe):
    # The class is no attribute of the module, so the page's recipe tells it
    # by its type; here a real fault stands in for a bug in korvel.stem.
    import korvel

    assert not hasattr(korvel, "InternalFault")
    recipe = types.ModuleType("catch_fault")
    exec(compile(python_block("# catch_fault.py"), "catch_fault.py", "exec"), recipe.__dict__)
    assert recipe.stem_or_none("kuca") == "kuć"

    def faulting(word):
        probe.fault("message")

    def interrupted(word):
        raise KeyboardInterrupt

    for stem, passes in ((faulting, None), (interrupted, KeyboardInterrupt), (korvel.stem, TypeError)):
        recipe.korvel = types.SimpleNamespace(stem=stem)
        if passes is None:
            assert recipe.stem_or_none("kuca") is None
        else:
            with pytest.raises(passes):
                recipe.stem_or_none(None)


def test_the_fault_class_is_made_once(probe):
    assert type(raised(probe.fault, "message")) is type(raised(probe.fault, "no message"))


# Threads that fault at the same moment, in a process where the fault class
# does not exist yet: each prints the number of distinct classes they got,
# and whether the GIL was on.
FAULTING_AT_ONCE = """
import sys, threading
sys.path.insert(0, sys.argv[1])
import korvel_probe as probe

count = int(sys.argv[2])
start = threading.Barrier(count)
kinds = [None] * count

def fault(i):
    start.wait()
    try:
        probe.fault("message")
    except BaseException as error:
        kinds[i] = type(error)

threads = [threading.Thread(target=fault, args=(i,)) for i in range(count)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(len({id(kind) for kind in kinds}), getattr(sys, "_is_gil_enabled", lambda: True)())
"""


def test_threads_faulting_at_once_make_the_fault_class_once(probe):
    # The class is made on first use; on a free-threaded build the first
    # uses of 16 threads overlap, and a class made twice would show as two.
    # Fresh processes, since only the first use can race.
    for _ in range(20):
        result = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(FAULTING_AT_ONCE), str(Path(probe.__file__).parent), "16"],
            capture_output=True,
            text=True,
            timeout=60,
        )
        assert result.returncode == 0, result.stderr
        assert result.stdout.split() == ["1", str(not FREE_THREADED)]


@pytest.mark.parametrize("kind", ["no message", "not an exception"])
def test_a_fault_without_text_gets_the_generic_text(probe, kind):
    assert raised(probe.fault, kind).args == ("internal fault in korvel",)


def test_memory_exhaustion_is_memory_error(probe):
    assert type(raised(probe.fault, "memory")) is MemoryError


def test_failure_without_exception_becomes_system_error(probe):
    error = raised(probe.fault, "silent null")
    assert type(error) is SystemError
    assert str(error) == "attempted to fetch exception but none was set"


def test_a_result_with_an_exception_pending_is_caught(probe):
    # "Never both": a body that returns a result with an exception set stops
    # the run in the builds that check facts; elsewhere the interpreter's
    # own check reports it. A fresh process, since one of them aborts.
    code = f"import sys; sys.path.insert(0, {str(Path(probe.__file__).parent)!r}); import korvel_probe as probe; "
    code += "probe.fault('result and exception')"
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    if probe.checks_facts():
        assert result.returncode < 0, result.stderr
        assert "korvel: a result was returned with an exception pending" in result.stderr
        assert "ValueError: left pending" in result.stderr
    else:
        assert "SystemError" in result.stderr and "ValueError: left pending" in result.stderr


def test_a_result_that_cannot_be_made_is_printed_then_a_fault(probe, capfd):
    fault = raised(probe.new_str, b"\xff\xfe")
    assert type(fault).__name__ == "InternalFault"
    assert fault.args == ("Python API call failed",)
    assert "UnicodeDecodeError" in capfd.readouterr().err


def test_module_body_adds_the_function_then_the_attribute(probe):
    module = types.ModuleType("somewhere")
    probe.add_function(module)
    assert module.__all__ == ["echo"]
    assert module.echo.__self__ is module
    assert module.echo.__module__ == "somewhere"

    listed = types.ModuleType("listed")
    listed.__all__ = ["other"]
    probe.add_function(listed)
    assert listed.__all__ == ["other", "echo"]


def test_a_failed_append_to_all_is_a_fault_and_sets_nothing(probe):
    module = types.ModuleType("frozen")
    module.__all__ = ("other",)
    fault = raised(probe.add_function, module)
    assert type(fault).__name__ == "InternalFault"
    assert fault.args[0].startswith("could not append __name__ to __all__: SystemError: ")
    assert not hasattr(module, "echo")


def test_other_errors_reading_all_fail_the_body(probe):
    class Guarded(types.ModuleType):
        @property
        def __all__(self):
            raise ValueError("not today")

    module = Guarded("guarded")
    error = raised(probe.add_function, module)
    assert type(error) is ValueError
    assert not hasattr(module, "echo")


def test_a_result_without_memory_is_memory_error(probe, capfd):
    # The interpreter's object allocator fails inside the result conversion
    # itself, so this MemoryError can only come from making the result str.
    error = raised(probe.new_str_without_memory, b"kuca")
    assert type(error) is MemoryError
    assert capfd.readouterr().err == ""
    assert not hasattr(sys, "last_value") or sys.last_value is not error
