import os
import threading

import pytest
import System

import brennic_sim
from brennic_computer.testing import point_at
from support import DATA_SOURCES_PATH, SETTINGS_PATH, application_names, core, host, install, refused_by_guard


def setup(installation, member=None):
    return core.setup_brennic_computer(installation.directory, member or core.BrennicModule.Olvaris)


def test_an_installation_is_set_up_once_the_module_points_at_its_settings(tmp_path):
    site = host.install(str(tmp_path / "site"))
    assert (core._settingsPath_, core._dataSourcesPath_) == (SETTINGS_PATH, DATA_SOURCES_PATH)
    point_at(site)
    assert (core._settingsPath_, core._dataSourcesPath_) == (site.settings_path, site.data_sources_path)
    assert setup(site) is True


def test_first_setup(installation, capsys):
    assert setup(installation) is True
    assert capsys.readouterr().out == "Brennic.SDK.dll loaded\nBrennic.Olvaris.Core.dll loaded\n"
    assert core._exePath_ == installation.directory
    assert core._dllPath_ == os.path.join(installation.directory, "Extensions")
    assert (core._Dodiz_, core._Norvex_) == (installation.dodiz_path, installation.norvex_path)
    assert (core._dataPath_, core._projectPath_) == (installation.data_directory, installation.projects_directory)
    assert core._validSetup_ is core._validOlvaris_ is core._validKestrand_ is True
    assert core._dlls_ == ["Brennic.SDK.dll", "Brennic.Olvaris.Core.dll"]
    assert core._CultureInfo_.Name == "en-US"
    assert type(core._Application_).__name__ == "BrennicApplication"
    assert type(core._commandController_).__name__ == "CommandController"
    assert host.calls("CommandController.SetApplication") == [(core._Application_,)]
    assert application_names() == [
        "clr.AddReference", "clr.AddReference", "BrennicApplication", "clr.AddReference", "CommandController",
        "CommandController.SetApplication"]
    assert [os.path.basename(args[0]) for args in host.calls("clr.AddReference")] == [
        "mscorlib", "Brennic.SDK.dll", "Brennic.Olvaris.Core.dll"]


@pytest.mark.sim_only("the real bridge records no calls of the .NET base library")
def test_culture_is_made_and_set_before_the_host_objects(installation):
    setup(installation)
    names = host.names()
    order = ["clr.AddReference", "CultureInfo", "Thread.CurrentCulture", "Thread.CurrentUICulture",
             "BrennicApplication"]
    positions = [names.index(n) for n in order]
    assert positions == sorted(positions)
    assert host.calls("CultureInfo") == [("en-US",)]


def test_culture_is_set_on_the_calling_thread_only(installation):
    from System.Threading import Thread

    seen = {}

    def other():
        seen["culture"] = Thread.CurrentThread.CurrentCulture.Name

    assert Thread.CurrentThread.CurrentCulture.Name == "fr-FR"   # as every thread of the host starts
    setup(installation)
    worker = threading.Thread(target=other)
    worker.start()
    worker.join()
    assert Thread.CurrentThread.CurrentCulture == core._CultureInfo_
    assert Thread.CurrentThread.CurrentUICulture.Name == "en-US"
    assert seen["culture"] == "fr-FR"


def test_repeated_setup(installation, capsys):
    setup(installation)
    first_app, first_culture = core._Application_, core._CultureInfo_
    capsys.readouterr()
    host.clear_journal()
    assert setup(installation, core.BrennicModule.Kestrand) is True
    assert capsys.readouterr().out == ""
    assert core._Application_ is not first_app and core._CultureInfo_ is not first_culture
    assert [c for c in host.calls("clr.AddReference")] == [("mscorlib",)]


@pytest.mark.parametrize("member", ["All", "Olvaris", "Kestrand"])
def test_every_member_gives_the_same_state(installation, member):
    assert setup(installation, getattr(core.BrennicModule, member)) is True
    assert (core._validOlvaris_, core._validKestrand_) == (True, True)


@pytest.mark.parametrize("missing", ["directory", "settings", "data_sources"])
def test_missing_directory_or_settings_file(installation, missing):
    setup(installation)
    app = core._Application_
    paths = {
        "directory": installation.directory + "-missing",
        "settings": installation.settings_path + ".missing",
        "data_sources": installation.data_sources_path + ".missing",
    }
    directory = installation.directory
    if missing == "directory":
        directory = paths["directory"]
    elif missing == "settings":
        core._settingsPath_ = paths["settings"]
    else:
        core._dataSourcesPath_ = paths["data_sources"]
    core._exePath_ = core._CultureInfo_ = None
    with pytest.raises(FileNotFoundError) as error:
        core.setup_brennic_computer(directory, core.BrennicModule.All)
    assert error.value.args == (f"The directory '{paths[missing]}' does not exist.",)
    assert core._CultureInfo_ is not None
    assert core._exePath_ is None
    assert core._validSetup_ is True and core._Application_ is app


def test_message_formats_a_non_string_directory(installation):
    import pathlib

    with pytest.raises(FileNotFoundError) as error:
        core.setup_brennic_computer(pathlib.PurePath("/no/such/dir"), None)
    assert str(error.value) == f"The directory '{pathlib.PurePath('/no/such/dir')}' does not exist."


def test_no_extensions_folder(tmp_path, capsys):
    site = install(tmp_path / "site", extensions=False)
    assert setup(site) is False
    assert core._exePath_ == site.directory
    assert core._dllPath_ == os.path.join(site.directory, "Extensions")
    assert core._Dodiz_ == site.dodiz_path
    assert core._validSetup_ is False and core._Application_ is None
    assert capsys.readouterr().out == ""
    with refused_by_guard():
        core.getTarnel(site.directory)


def test_a_file_as_installation_directory(installation):
    assert core.setup_brennic_computer(installation.settings_path, core.BrennicModule.All) is False


def test_second_setup_refused_keeps_application(installation, tmp_path):
    setup(installation)
    app = core._Application_
    bare = tmp_path / "bare"
    bare.mkdir()
    assert core.setup_brennic_computer(str(bare), core.BrennicModule.Olvaris) is False
    assert core._Application_ is app
    assert core._validOlvaris_ is True  # kept from the earlier setup
    with pytest.raises(OSError):
        core.load_dll("Brennic.SDK.dll")


def test_unconfigured_solver_path_is_none(tmp_path):
    site = install(tmp_path / "site", dodiz=False)
    assert setup(site) is True
    assert core._Dodiz_ is None and core._Norvex_ == site.norvex_path


def test_settings_with_byte_order_mark_are_refused(tmp_path):
    import json

    site = install(tmp_path / "site", bom=True)
    with pytest.raises(json.JSONDecodeError):
        setup(site)
    assert core._exePath_ == site.directory and core._dllPath_ is not None
    assert core._Dodiz_ is None and core._validSetup_ is False


@pytest.mark.parametrize(
    "which, content, error, dodiz_written",
    [
        ("settings", "{not json", ValueError, False),
        ("settings", '{"Other": 1}', KeyError, False),
        ("data_sources", "[1, 2", ValueError, True),
        ("data_sources", '{"CurrentDatasDirectory": "d"}', KeyError, True),
        ("settings", b"\xff\xfe{}", UnicodeDecodeError, False),
    ],
)
def test_unreadable_settings(installation, which, content, error, dodiz_written):
    path = installation.settings_path if which == "settings" else installation.data_sources_path
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(path, mode) as f:
        f.write(content)
    with pytest.raises(error):
        setup(installation)
    assert core._dllPath_ is not None
    assert (core._Dodiz_ is not None) is dodiz_written
    assert core._validSetup_ is False


def test_settings_files_are_closed_after_a_parse_error(installation, monkeypatch):
    opened = []
    real_open = open

    def tracking_open(*args, **kwargs):
        f = real_open(*args, **kwargs)
        opened.append((args, kwargs, f))
        return f

    monkeypatch.setattr(core, "open", tracking_open, raising=False)
    with open(installation.data_sources_path, "w") as f:
        f.write("{")
    with pytest.raises(ValueError):
        setup(installation)
    assert [(a, k) for a, k, _ in opened] == [
        ((installation.settings_path, "r"), {"encoding": "utf-8"}),
        ((installation.data_sources_path, "r"), {"encoding": "utf-8"}),
    ]
    assert all(f.closed for _, _, f in opened)


@pytest.mark.parametrize(
    "missing, application_made",
    [("Brennic.SDK.dll", False), ("Brennic.Olvaris.Core.dll", True)],
)
def test_missing_component(tmp_path, missing, application_made):
    names = [n for n in brennic_sim.ASSEMBLY_FILES if n != missing]
    site = install(tmp_path / "site", assemblies=names)
    with pytest.raises(FileNotFoundError) as error:
        setup(site)
    assert error.value.args == (f"DLL '{missing}' not found.",)
    assert core._validSetup_ is True
    assert (core._Application_ is not None) is application_made
    assert core._commandController_ is None
    assert core._validOlvaris_ is False and core._validKestrand_ is False


def test_components_found_in_installation_folder(tmp_path, capsys):
    site = install(tmp_path / "site", in_installation_folder=("Brennic.SDK.dll",))
    assert setup(site) is True
    assert host.calls("clr.AddReference")[1] == (os.path.join(site.directory, "Brennic.SDK.dll"),)


@pytest.mark.parametrize("failing", ["BrennicApplication", "CommandController", "CommandController.SetApplication"])
def test_host_failures_propagate(installation, failing):
    host.fail(failing, System.InvalidOperationException("host says no"))
    with pytest.raises(System.InvalidOperationException, match="host says no"):
        setup(installation)
    assert core._validSetup_ is True and core._validOlvaris_ is False


def test_helpers_are_looked_up_in_the_module(installation, monkeypatch, loads):
    monkeypatch.setattr(core, "FindSolverPaths", lambda settings: ("D", "N"))
    monkeypatch.setattr(core, "FindDataProjectPaths", lambda sources: ["data", "projects"])
    assert setup(installation) is True
    assert (core._Dodiz_, core._Norvex_, core._dataPath_, core._projectPath_) == ("D", "N", "data", "projects")
    assert loads == ["Brennic.SDK.dll", "Brennic.Olvaris.Core.dll"]


def test_bad_unpacking_of_a_replaced_lookup(installation, monkeypatch):
    monkeypatch.setattr(core, "FindSolverPaths", lambda settings: ("only one",))
    with pytest.raises(ValueError):
        setup(installation)
    assert core._Dodiz_ is None
