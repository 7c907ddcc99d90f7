"""Shared fixtures: the simulated host is activated before the module is
imported, and every test starts from the module's initial state."""

import os
import sys
import tempfile

import pytest

import brennic_sim

host = brennic_sim.activate()

import brennic_computer  # noqa: E402
from brennic_computer import brennic_core as core  # noqa: E402

SETTINGS_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
DATA_SOURCES_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"
GUARD_MESSAGE = (
    "Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' "
    "and set up with Olvaris installation directory."
)


def initial_globals():
    """The module globals as the module body leaves them."""
    return {
        "_validSetup_": False,
        "_validOlvaris_": False,
        "_validKestrand_": False,
        "_settingsPath_": SETTINGS_PATH,
        "_dataSourcesPath_": DATA_SOURCES_PATH,
        "_CultureInfo_": None,
        "_exePath_": None,
        "_dllPath_": None,
        "_Dodiz_": None,
        "_Norvex_": None,
        "_dlls_": [],
        "_Solution_": None,
        "_dataPath_": None,
        "_projectPath_": None,
        "_Application_": None,
        "_commandController_": None,
        "_tempDirectory_": None,
    }


MODULE_NAMES = ("os", "clr", "ctypes", "pythoncom", "json", "threading", "shutil", "tempfile", "uuid", "print", "open")


@pytest.fixture(autouse=True)
def fresh_state(tmp_path):
    """Module globals at their initial values, the host reset, the system
    temporary directory inside the test's own folder, the working directory
    restored afterwards."""
    for name, value in initial_globals().items():
        setattr(core, name, value)
    saved_modules = {name: core.__dict__.get(name) for name in MODULE_NAMES}
    host.reset()
    temp_root = tmp_path / "system-temp"
    temp_root.mkdir()
    saved_tempdir = tempfile.tempdir
    tempfile.tempdir = str(temp_root)
    cwd = os.getcwd()
    yield
    # Every recorded name is one the host's answer() and fail() accept.
    assert set(host.names()) <= host.members(), sorted(set(host.names()) - host.members())
    os.chdir(cwd)
    tempfile.tempdir = saved_tempdir
    for name, value in saved_modules.items():
        if value is None:
            core.__dict__.pop(name, None)
        else:
            core.__dict__[name] = value
    if core._Solution_ is not None:
        core._Solution_ = None


@pytest.fixture
def system_temp():
    """The system temporary directory the module sees during the test."""
    return tempfile.gettempdir()


@pytest.fixture
def loads(monkeypatch):
    """Records the names passed to the module's `load_dll`, then loads them."""
    names = []
    original = core.load_dll

    def load_dll(name):
        names.append(name)
        return original(name)

    monkeypatch.setattr(core, "load_dll", load_dll)
    return names


@pytest.fixture
def installation(tmp_path):
    """A complete simulated installation; the module's settings paths point at it."""
    return brennic_sim.install(str(tmp_path / "site"))


@pytest.fixture
def ready(installation, capsys):
    """The module set up against `installation`; the journal and the output start empty."""
    assert core.setup_brennic_computer(installation.directory, core.BrennicModule.Olvaris) is True
    host.clear_journal()
    capsys.readouterr()
    return installation
