"""The plain-Python contender of the benchmark (bench/plain_core.py) behaves
like the module on the benchmarked paths, so that the comparison stays fair."""

import importlib.util
import os

import pytest

from support import core, host

PLAIN_CORE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench", "plain_core.py")


@pytest.fixture
def plain():
    """A fresh copy of the plain-Python contender, not set up."""
    spec = importlib.util.spec_from_file_location("plain_core", PLAIN_CORE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def outcome(function, *args):
    try:
        return "returned", function(*args)
    except Exception as error:
        return "raised", type(error), error.args


def assert_alike(plain, name, *args):
    assert outcome(getattr(plain, name), *args) == outcome(getattr(core, name), *args)


@pytest.mark.parametrize("name, args", [("loadTarnel", ("model.tarnel",)), ("load_dll", ("Brennic.SDK.dll",))])
def test_refusal_before_setup(plain, name, args):
    assert_alike(plain, name, *args)


def test_loaded_assembly_and_disposal(plain, ready, capsys):
    plain._settingsPath_, plain._dataSourcesPath_ = ready.settings_path, ready.data_sources_path
    assert plain.setup_brennic_computer(ready.directory, plain.BrennicModule.All) is True
    capsys.readouterr()
    host.clear_journal()
    for name, args in (("load_dll", ("Brennic.SDK.dll",)), ("disposeSolution", ())):
        assert_alike(plain, name, *args)
    assert host.calls("clr.AddReference") == []
    assert capsys.readouterr().out == ""


def solver_family(name, setting, value):
    return {"Name": name, "SubFamilies": [{"Name": "PATH", "Settings": [{"Name": setting, "Value": value}]}]}


@pytest.mark.parametrize("settings", [
    {"Families": []},
    {"Families": [{"Name": "F1", "SubFamilies": []}, solver_family("DODIZ", "WINDOWS SOLVER PATH", "d"),
                  solver_family("NORVEX", "SOLVER PATH", "")]},
    {"Families": [solver_family("DODIZ", "WINDOWS SOLVER PATH", "a"), solver_family("DODIZ", "WINDOWS SOLVER PATH", "b")]},
    {"Families": [solver_family("NORVEX", "WINDOWS SOLVER PATH", "x"), {"Name": "OLVARIS"}]},
    {"Families": [{"Name": "DODIZ"}]},
    {},
])
def test_settings_lookups(plain, settings):
    assert_alike(plain, "FindSolverPaths", settings)
    assert_alike(plain, "FindDataProjectPaths", {"CurrentDatasDirectory": "", "CurrentProjectsDirectory": "P", **settings})


@pytest.mark.parametrize("names, ext", [
    (["a.txt", "Model.TARNEL"], ".tarnel"),
    (["old.tarnel/", "a.tarnel"], ".tarnel"),
    (["a.txt", "b.dat"], ".thf"),
    (["a.txt", "b.dat"], (".dat", ".txt")),
    ([], ""),
])
def test_find_first_file(plain, tmp_path, names, ext):
    for name in names:
        if name.endswith("/"):
            (tmp_path / name).mkdir()
        else:
            (tmp_path / name).touch()
    assert_alike(plain, "find_first_file", str(tmp_path), ext)
    assert_alike(plain, "find_first_file", str(tmp_path / "missing"), ext)
