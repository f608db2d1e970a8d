"""Fault containment in the binding code, reached through the test-only probe."""

import sys
import types

import pytest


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


def test_the_fault_class_is_made_once(probe):
    assert type(raised(probe.fault, "message")) is type(raised(probe.fault, "no message"))


@pytest.mark.parametrize("kind", ["no message", "not an exception"])
def test_a_fault_without_text_gets_the_generic_text(probe, kind):
    assert raised(probe.fault, kind).args == ("internal fault in korvel",)


def test_memory_exhaustion_is_memory_error(probe):
    assert type(raised(probe.fault, "memory")) is MemoryError


def test_failure_without_exception_becomes_system_error(probe):
    error = raised(probe.fault, "silent null")
    assert type(error) is SystemError
    assert str(error) == "attempted to fetch exception but none was set"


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
