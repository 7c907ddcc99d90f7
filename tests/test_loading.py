import os

import pytest

from support import core, host, install, refused_by_guard


@pytest.fixture
def dirs(tmp_path):
    """Set-up state pointing at an empty extensions and installation folder."""
    install = tmp_path / "install"
    extensions = install / "Extensions"
    extensions.mkdir(parents=True)
    core._validSetup_ = True
    core._exePath_ = str(install)
    core._dllPath_ = str(extensions)
    return install, extensions


class Recorder:
    """Stands in for `clr` or `ctypes`: records the paths it is asked to load."""

    def __init__(self, fail=None):
        self.loaded = []
        self.fail = fail

    def AddReference(self, path):
        return self._load(path)

    def CDLL(self, path):
        return self._load(path)

    def _load(self, path):
        if self.fail:
            raise self.fail
        self.loaded.append(path)
        return object()


@pytest.fixture
def recorders(monkeypatch):
    bridge, native = Recorder(), Recorder()
    monkeypatch.setattr(core, "clr", bridge)
    monkeypatch.setattr(core, "ctypes", native)
    return bridge, native


def touch(path):
    path.write_text("x")
    return str(path)


@pytest.mark.parametrize("loader", ["load_dll", "load_dll_c"])
def test_search_order_and_once_per_process(dirs, recorders, capsys, loader):
    install, extensions = dirs
    recorder = recorders[0] if loader == "load_dll" else recorders[1]
    in_extensions = touch(extensions / "A.dll")
    touch(install / "A.dll")
    in_installation = touch(install / "B.dll")
    load = getattr(core, loader)

    assert load("A.dll") is None
    assert load("B.dll") is None
    assert load("A.dll") is None
    assert recorder.loaded == [in_extensions, in_installation]
    assert core._dlls_ == ["A.dll", "B.dll"]
    assert capsys.readouterr().out == "A.dll loaded\nB.dll loaded\n"


def test_names_are_shared_and_compared_exactly(dirs, recorders, capsys):
    _, extensions = dirs
    touch(extensions / "A.dll")
    core.load_dll("A.dll")
    core.load_dll_c("A.dll")
    assert recorders[1].loaded == []
    # A name in another letter case is another entry (the file system here may still find it).
    if os.path.exists(os.path.join(str(extensions), "a.DLL")):
        core.load_dll("a.DLL")
        assert core._dlls_ == ["A.dll", "a.DLL"]
    else:
        with pytest.raises(FileNotFoundError):
            core.load_dll("a.DLL")


def test_absolute_name_and_subdirectory(dirs, recorders, tmp_path, capsys):
    _, extensions = dirs
    elsewhere = touch(tmp_path / "Other.dll")
    (extensions / "sub").mkdir()
    nested = touch(extensions / "sub" / "N.dll")
    core.load_dll(elsewhere)
    core.load_dll(os.path.join("sub", "N.dll"))
    assert recorders[0].loaded == [elsewhere, nested]
    assert core._dlls_ == [elsewhere, os.path.join("sub", "N.dll")]
    assert capsys.readouterr().out == f"{elsewhere} loaded\n{os.path.join('sub', 'N.dll')} loaded\n"


def test_missing_file(dirs, recorders, capsys):
    with pytest.raises(FileNotFoundError) as error:
        core.load_dll("Brennic.SDK.dll")
    assert error.value.args == ("DLL 'Brennic.SDK.dll' not found.",)
    assert core._dlls_ == [] and recorders[0].loaded == []
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("loader", ["load_dll", "load_dll_c"])
def test_loader_failure_propagates_and_is_retried(dirs, monkeypatch, capsys, loader):
    _, extensions = dirs
    touch(extensions / "Bad.dll")
    failing = Recorder(fail=RuntimeError("cannot load"))
    monkeypatch.setattr(core, "clr" if loader == "load_dll" else "ctypes", failing)
    with pytest.raises(RuntimeError, match="cannot load"):
        getattr(core, loader)("Bad.dll")
    assert core._dlls_ == [] and capsys.readouterr().out == ""
    failing.fail = None
    getattr(core, loader)("Bad.dll")
    assert core._dlls_ == ["Bad.dll"]


@pytest.mark.parametrize("place", ["Extensions", "installation folder"])
def test_real_library_of_the_installation_is_loaded(tmp_path, capsys, place):
    import ctypes

    in_installation_folder = ["Brennic.Norvex.lib"] if place == "installation folder" else []
    site = install(tmp_path / "site", in_installation_folder=in_installation_folder)
    assert core.setup_brennic_computer(site.directory, core.BrennicModule.All)
    capsys.readouterr()
    assert core.ctypes is ctypes
    assert core.load_dll_c("Brennic.Norvex.lib") is None
    assert core._dlls_[-1] == "Brennic.Norvex.lib"
    assert capsys.readouterr().out == "Brennic.Norvex.lib loaded\n"


def test_real_ctypes_rejects_a_file_that_is_no_library(dirs, capsys):
    _, extensions = dirs
    touch(extensions / "Brennic.Norvex.lib")
    with pytest.raises(OSError):
        core.load_dll_c("Brennic.Norvex.lib")
    assert core._dlls_ == [] and capsys.readouterr().out == ""


def test_non_string_name_is_formatted(dirs, recorders, capsys):
    import pathlib

    _, extensions = dirs
    touch(extensions / "P.dll")
    name = pathlib.PurePath("P.dll")
    core.load_dll(name)
    assert core._dlls_ == [name]
    assert capsys.readouterr().out == "P.dll loaded\n"


def test_guard_and_bridge_rules(installation, capsys):
    with refused_by_guard():
        core.load_dll("x")
    core._validSetup_ = True
    core._exePath_ = installation.directory
    core._dllPath_ = installation.extensions
    core.load_dll("Brennic.SDK.dll")
    assert host.calls("clr.AddReference") == [(os.path.join(installation.extensions, "Brennic.SDK.dll"),)]
    from Brennic.SDK import BrennicApplication  # noqa: F401  (the namespace is importable now)
