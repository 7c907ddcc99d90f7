"""loadTarnel, saveTarnel and getTarnel against the simulated host's model files."""

import os

import pytest
import System

from support import core, host, refused_by_guard


@pytest.mark.parametrize("call", [
    lambda: core.loadTarnel("missing.tarnel"),
    lambda: core.saveTarnel(None, "pipe.tarnel"),
    lambda: core.getTarnel("missing"),
])
def test_before_setup_raises_guard_error(call):
    with refused_by_guard():
        call()
    assert host.journal == []


def test_load_missing_file_returns_none_without_loading(ready, work, loads, capsys):
    dlls = list(core._dlls_)
    assert core.loadTarnel(str(work / "missing.tarnel")) is None
    assert loads == []
    assert core._dlls_ == dlls
    assert host.journal == []
    assert capsys.readouterr().out == ""


def test_load_reads_file_into_a_new_empty_model(ready, work, loads):
    path = str(work / "beam.tarnel")
    host.write_tarnel_file(path, kind="Kestrand", layers=("0", "Steel"), nodes=(10, 20))

    model = core.loadTarnel(path)

    assert loads == ["Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Olvaris.Core.dll"]
    assert host.calls("Model") == [()]
    assert host.calls("Model.LoadFromFile") == [(path,)]
    assert [layer.Name for layer in model.Layers] == ["0", "Steel"]
    assert tuple(model.Nodes) == (10, 20)
    assert type(model.CalculationCode).__name__ == "StructureCode"


def test_load_returns_model_whatever_the_host_answers(ready, work):
    path = str(work / "pipe.tarnel")
    host.write_tarnel_file(path)
    host.answer("Model.LoadFromFile", False)
    assert core.loadTarnel(path) is not None


@pytest.mark.parametrize("content", ["not a model", '{"Format": "OTHER"}', None])
def test_load_of_a_path_the_host_rejects_returns_none(ready, work, content):
    path = work / "pipe.tarnel"
    if content is None:
        path.mkdir()
    else:
        path.write_text(content)
    assert core.loadTarnel(str(path)) is None
    assert host.calls("Model.LoadFromFile") == [(str(path),)]


@pytest.mark.parametrize("member, error", [
    ("Model", System.ArgumentException),
    pytest.param("Model.LoadFromFile", KeyboardInterrupt,
                 marks=pytest.mark.sim_only("a .NET host raises exceptions of the Exception family only")),
])
def test_load_errors_outside_the_exception_family_or_the_load_propagate(ready, work, member, error):
    path = str(work / "pipe.tarnel")
    host.write_tarnel_file(path)
    host.fail(member, error)
    with pytest.raises(error):
        core.loadTarnel(path)


def test_load_with_a_missing_assembly_propagates(ready, work):
    path = str(work / "pipe.tarnel")
    host.write_tarnel_file(path)
    os.remove(os.path.join(ready.extensions, "Brennic.Helper.dll"))
    with pytest.raises(FileNotFoundError):
        core.loadTarnel(path)


def test_save_writes_tarnel_then_fre_file(ready, work):
    model = core.createPipingTarnel()
    host.clear_journal()
    path = str(work / "pipe.tarnel")

    assert core.saveTarnel(model, path) is None

    assert sorted(os.listdir(str(work))) == ["conception.fre", "pipe.tarnel"]
    names = host.names()
    assert names.index("Model.SaveToFile") < names.index("Model.WriteFreFile")
    assert host.read_tarnel_file(path).layers == ("0",)
    assert core.loadTarnel(path).Layers[0].Name == "0"


def test_save_rewrites_fre_file_named_after_the_model(ready, work):
    model = core.createStructureTarnel()
    (work / "beam.fre").write_text("old")
    core.saveTarnel(model, str(work / "beam.tarnel"))
    assert sorted(os.listdir(str(work))) == ["beam.fre", "beam.tarnel"]
    assert host.read_fre_file(str(work / "beam.fre")).kind == "Kestrand"


def test_save_calls_writer_through_module_namespace(ready, work, monkeypatch):
    written = []
    monkeypatch.setattr(core, "writeFreFile", lambda *args: written.append(args))
    model = core.createPipingTarnel()
    path = str(work / "pipe.tarnel")
    core.saveTarnel(model, path)
    assert written == [(model, path)]
    assert os.listdir(str(work)) == ["pipe.tarnel"]


def test_save_of_none_does_nothing(ready, work):
    assert core.saveTarnel(None, str(work / "pipe.tarnel")) is None
    assert os.listdir(str(work)) == []
    assert host.journal == []


def test_save_failure_writes_no_fre_file(ready, work):
    model = core.createPipingTarnel()
    host.fail("Model.SaveToFile", System.IO.IOException)
    with pytest.raises(System.IO.IOException):
        core.saveTarnel(model, str(work / "pipe.tarnel"))
    assert host.calls("Model.WriteFreFile") == []


def test_fre_writer_error_propagates_after_tarnel_saved(ready, work):
    model = core.createPipingTarnel()
    os.remove(os.path.join(ready.extensions, "Brennic.Norvex.lib"))
    with pytest.raises(OSError, match="Brennic.Norvex.lib not found"):
        core.saveTarnel(model, str(work / "pipe.tarnel"))
    assert os.listdir(str(work)) == ["pipe.tarnel"]


def test_get_tarnel_finds_first_tarnel_file_whatever_its_case(ready, work):
    (work / "notes.txt").write_text("x")
    (work / "sub.tarnel").mkdir()
    (work / "PIPE.TARNEL").write_text("x")
    assert core.getTarnel(str(work)) == os.path.join(str(work), "PIPE.TARNEL")


def test_get_tarnel_without_tarnel_file_returns_empty_string(ready, work):
    (work / "pipe.fre").write_text("x")
    assert core.getTarnel(str(work)) == ""


def test_get_tarnel_of_missing_directory_raises(ready, work):
    with pytest.raises(FileNotFoundError):
        core.getTarnel(str(work / "missing"))
