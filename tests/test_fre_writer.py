"""writeFreFile: solver library, file naming, removal of the older file,
settings conversion and the host writer's arguments."""

import os
import types

import pytest

import System

from support import core, host, refused_by_guard

DEFAULT_ARGUMENTS = (None, 20, 1, False, False, True, False, True, False, None, None)
SETTING_READS = [
    ("NORVEX", "MAX FIELD LENGTH"),
    ("NORVEX", "ROTATION UNITS"),
    ("NORVEX", "GENERATE RESTRAINTS INLINE"),
    ("NORVEX", "GENERATE DLCS INLINE"),
    ("NORVEX", "GENERATE INDI INLINE"),
    ("OLVARIS", "USE IMPERIAL NOTATION"),
]


@pytest.fixture
def model(ready, capsys):
    """A piping model with layer 0; journal and output emptied."""
    made = core.createPipingTarnel()
    host.clear_journal()
    capsys.readouterr()
    return made


def written_arguments():
    (call,) = host.calls("Model.WriteFreFile")
    return call


def test_before_setup_raises_guard_error(tmp_path):
    with refused_by_guard():
        core.writeFreFile(object(), str(tmp_path / "pipe.tarnel"))
    assert host.journal == []


def test_writes_fre_file_with_settings_in_argument_order(model, work):
    tarnel = str(work / "pipe.tarnel")
    assert core.writeFreFile(model, tarnel) is None

    fre = os.path.join(str(work), "conception.fre")
    arguments = written_arguments()
    assert arguments == (fre,) + DEFAULT_ARGUMENTS
    # Integers and booleans of their own types, as the host's overload expects.
    assert [type(value) for value in arguments[2:4]] == [int, int]
    assert all(type(value) is bool for value in arguments[4:10])
    assert host.calls("SettingsController.GetSettingValue") == SETTING_READS
    assert host.names() == [
        "NorvexLibrary.Initialize",
        "BrennicApplication.GetSettingsController",
        *["SettingsController.GetSettingValue"] * 6,
        "Model.WriteFreFile",
    ]
    assert host.read_fre_file(fre).layers == ["0"]
    assert sorted(os.listdir(str(work))) == ["conception.fre"]


@pytest.mark.parametrize("tarnel_name, present, written", [
    ("pipe.tarnel", [], "conception.fre"),
    ("pipe.tarnel", ["conception.fre"], "conception.fre"),
    ("pipe.tarnel", ["pipe.fre"], "pipe.fre"),
    ("pipe.tarnel", ["pipe.fre", "conception.fre"], "pipe.fre"),
    ("PIPE.tarnel", ["other.fre"], "conception.fre"),
    ("a.b.tarnel", ["a.b.fre"], "a.b.fre"),
    ("a.b.tarnel", ["a.fre"], "conception.fre"),
    (".tarnel", [".tarnel.fre"], ".tarnel.fre"),
    ("pipe", ["pipe.fre"], "pipe.fre"),
])
def test_naming_rule_rewrites_only_the_chosen_file(model, work, tarnel_name, present, written):
    for name in present:
        (work / name).write_text("old " + name)
    core.writeFreFile(model, str(work / tarnel_name))

    assert written_arguments()[0] == os.path.join(str(work), written)
    assert host.read_fre_file(str(work / written)).layers == ["0"]
    for name in present:
        if name != written:
            assert (work / name).read_text() == "old " + name


def test_file_name_without_directory_is_relative_to_working_directory(model, work):
    os.chdir(str(work))
    (work / "pipe.fre").write_text("old")
    core.writeFreFile(model, "pipe.tarnel")
    assert written_arguments()[0] == "pipe.fre"
    assert host.read_fre_file(str(work / "pipe.fre")).layers == ["0"]


@pytest.mark.parametrize("setting, value, position, expected", [
    (("NORVEX", "MAX FIELD LENGTH"), "7", 2, 7),
    (("NORVEX", "MAX FIELD LENGTH"), " 12 ", 2, 12),
    (("NORVEX", "MAX FIELD LENGTH"), 9.9, 2, 9),
    (("NORVEX", "MAX FIELD LENGTH"), True, 2, 1),
    (("NORVEX", "ROTATION UNITS"), "Milliradians", 3, 2),
    (("NORVEX", "ROTATION UNITS"), "degrees", 3, 0),
    (("NORVEX", "ROTATION UNITS"), "Degrees ", 3, 0),
    (("NORVEX", "ROTATION UNITS"), "Radians", 3, 0),
    (("NORVEX", "ROTATION UNITS"), None, 3, 0),
    (("OLVARIS", "USE IMPERIAL NOTATION"), "1", 5, True),
    (("OLVARIS", "USE IMPERIAL NOTATION"), 1.5, 5, True),
    (("NORVEX", "USE IMPERIAL NOTATION"), "1", 5, False),
    (("NORVEX", "GENERATE RESTRAINTS INLINE"), "2", 6, False),
    (("NORVEX", "GENERATE RESTRAINTS INLINE"), "0", 6, False),
    (("NORVEX", "GENERATE DLCS INLINE"), " 1", 7, True),
    (("NORVEX", "GENERATE DLCS INLINE"), True, 7, True),
    (("NORVEX", "GENERATE INDI INLINE"), 0, 8, False),
])
def test_setting_conversion(model, work, setting, value, position, expected):
    host.settings[setting] = value
    core.writeFreFile(model, str(work / "pipe.tarnel"))
    converted = written_arguments()[position]
    assert converted == expected and type(converted) is type(expected)


@pytest.mark.parametrize("setting, value, error, reads", [
    (("NORVEX", "MAX FIELD LENGTH"), "1.5", ValueError, 1),
    (("NORVEX", "MAX FIELD LENGTH"), None, TypeError, 1),
    (("NORVEX", "GENERATE DLCS INLINE"), "true", ValueError, 4),
    (("OLVARIS", "USE IMPERIAL NOTATION"), "", ValueError, 6),
])
def test_conversion_error_propagates_after_older_file_removed(model, work, setting, value, error, reads):
    (work / "pipe.fre").write_text("old")
    host.settings[setting] = value
    with pytest.raises(error):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    assert host.calls("SettingsController.GetSettingValue") == SETTING_READS[:reads]
    assert host.calls("Model.WriteFreFile") == []
    assert os.listdir(str(work)) == []


@pytest.mark.parametrize("moved_to", ["elsewhere", "installation folder"])
def test_missing_solver_library_raises_before_anything_is_touched(model, work, tmp_path, moved_to):
    target = core._exePath_ if moved_to == "installation folder" else str(tmp_path)
    os.replace(os.path.join(core._dllPath_, "Brennic.Norvex.lib"), os.path.join(target, "Brennic.Norvex.lib"))
    (work / "pipe.fre").write_text("old")
    with pytest.raises(OSError) as error:
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    assert error.value.args == ("Invalid setup! Brennic.Norvex.lib not found!",)
    assert (work / "pipe.fre").read_text() == "old"
    assert host.names() == []


def test_solver_library_initialised_on_every_call(model, work, capsys):
    for _ in range(2):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    library = os.path.join(core._dllPath_, "Brennic.Norvex.lib")
    assert host.calls("NorvexLibrary.Initialize") == [(library,), (library,)]
    assert capsys.readouterr().out == ""


def test_library_initialisation_failure_propagates(model, work):
    (work / "pipe.fre").write_text("old")
    host.fail("NorvexLibrary.Initialize", System.BadImageFormatException)
    with pytest.raises(System.BadImageFormatException):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    assert (work / "pipe.fre").read_text() == "old"


@pytest.fixture
def failing_remove(monkeypatch):
    """Replaces the module's `os` with one whose `remove` raises the error set in `error`."""
    state = types.SimpleNamespace(error=None, removed=[])

    def remove(path):
        state.removed.append(path)
        raise state.error

    monkeypatch.setattr(core, "os", types.SimpleNamespace(path=os.path, remove=remove))
    return state


def test_failed_removal_is_ignored(model, work, failing_remove):
    failing_remove.error = PermissionError(13, "locked")
    (work / "pipe.fre").write_text("old")
    assert core.writeFreFile(model, str(work / "pipe.tarnel")) is None
    fre = os.path.join(str(work), "pipe.fre")
    assert failing_remove.removed == [fre]
    assert written_arguments()[0] == fre


def test_interrupt_during_removal_propagates(model, work, failing_remove):
    failing_remove.error = KeyboardInterrupt()
    (work / "conception.fre").write_text("old")
    with pytest.raises(KeyboardInterrupt):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    assert host.calls("Model.WriteFreFile") == []


def test_absent_settings_controller_writes_nothing(model, work):
    (work / "pipe.fre").write_text("old")
    host.answer("BrennicApplication.GetSettingsController", None)
    assert core.writeFreFile(model, str(work / "pipe.tarnel")) is None
    assert os.listdir(str(work)) == []
    assert host.calls("SettingsController.GetSettingValue") == []
    assert host.calls("Model.WriteFreFile") == []


def test_missing_application_object_fails_after_removal(model, work):
    (work / "conception.fre").write_text("old")
    core._Application_ = None
    with pytest.raises(AttributeError):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
    assert os.listdir(str(work)) == []


def test_host_writer_failure_propagates(model, work):
    host.fail("Model.WriteFreFile", System.InvalidOperationException)
    with pytest.raises(System.InvalidOperationException):
        core.writeFreFile(model, str(work / "pipe.tarnel"))
