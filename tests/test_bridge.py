"""What the bridge makes of the host's types, the same with the simulated
bridge as with pythonnet: enumerations, exceptions, typed parameters, null
and object identity. Scripts tested against the simulated host rely on it."""

import pathlib

import pytest
import System

from support import core, host, host_kinds


@pytest.fixture
def model(ready):
    made = core.createPipingTarnel()
    host.clear_journal()
    return made


def test_enumeration_members():
    kinds = host_kinds()
    assert (int(kinds.Olvaris), int(kinds.Kestrand)) == (0, 1)
    assert (str(kinds.Kestrand), kinds.Kestrand.value__) == ("Kestrand", 1)
    assert kinds.Olvaris == kinds.Olvaris and kinds.Olvaris != kinds.Kestrand
    assert kinds.Olvaris != 0 and kinds.Olvaris != core.BrennicModule.Olvaris


def test_host_object_read_twice_is_equal(model):
    assert model.Layers == model.Layers
    assert core._commandController_ == core._commandController_


def test_exception_text_carries_the_host_trace(model, tmp_path):
    missing = str(tmp_path / "missing" / "pipe.tarnel")
    with pytest.raises(System.IO.IOException) as raised:
        model.SaveToFile(missing)
    message = raised.value.Message
    assert "missing" in message and raised.value.args == (message,)
    assert str(raised.value).startswith(message + "\n") and "  at " in str(raised.value)
    assert str(System.InvalidOperationException("made in Python")) == "made in Python"


@pytest.mark.parametrize("path", [pathlib.PurePath("pipe.tarnel"), type("Name", (str,), {})("pipe.tarnel"), 1])
def test_a_string_parameter_takes_a_str_only(model, path):
    with pytest.raises(TypeError, match="No method matches given arguments for Model.SaveToFile"):
        model.SaveToFile(path)
    assert host.names() == []


def test_null_for_a_string_parameter_reaches_the_host(model):
    with pytest.raises(System.ArgumentNullException):
        model.SaveToFile(None)
    assert host.calls("Model.SaveToFile") == [(None,)]


def test_numbers_and_booleans_for_typed_parameters(model, tmp_path):
    from Brennic.Olvaris.Core import NorvexLibrary

    NorvexLibrary.Initialize(core._dllPath_ + "/Brennic.Norvex.lib")
    path = str(tmp_path / "pipe.fre")
    # A bool is taken for an integer parameter, and arrives as the number.
    model.WriteFreFile(path, None, True, 1, False, False, False, False, False, False, None, None)
    assert host.calls("Model.WriteFreFile")[0][2:4] == (1, 1)
    for refused in (2.0, 2 ** 31):
        with pytest.raises(TypeError, match="Model.WriteFreFile"):
            model.WriteFreFile(path, None, refused, 1, False, False, False, False, False, False, None, None)
    command = core.createCommand("AddNode", model)
    # An integer is no boolean for a property either.
    with pytest.raises(TypeError, match="cannot be converted to System.Boolean"):
        command.NeedToSaveModelAfterCommand = 1
    assert command.NeedToSaveModelAfterCommand is False
