"""Shared fixtures: every test starts from the module's initial state, against the host that
support.py starts (one per process, chosen by BRENNIC_HOST) before the module is imported.

A test that only makes sense for one host carries the marker `sim_only(reason)` or
`dotnet_only(reason)` and is skipped on the other."""

import os
import tempfile

import pytest

from support import HOST_KIND, core, host, initial_globals, install

ONLY_MARKERS = {"sim_only": "sim", "dotnet_only": "dotnet"}


def pytest_configure(config):
    config.addinivalue_line("markers", "sim_only(reason): the test only makes sense against the simulated host")
    config.addinivalue_line("markers", "dotnet_only(reason): the test only makes sense against the .NET host")


def pytest_report_header(config):
    return f"brennic host: {HOST_KIND}"


def pytest_collection_modifyitems(config, items):
    for item in items:
        for name, kind in ONLY_MARKERS.items():
            marker = item.get_closest_marker(name)
            if marker is not None and kind != HOST_KIND:
                reason = marker.args[0] if marker.args else marker.kwargs.get("reason", "")
                item.add_marker(pytest.mark.skip(reason=f"{kind} host only: {reason}"))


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
    """The names passed to the module's `load_dll`, in order; each is still loaded."""
    names = []
    original = core.load_dll

    def load_dll(name):
        names.append(name)
        return original(name)

    monkeypatch.setattr(core, "load_dll", load_dll)
    return names


@pytest.fixture
def work(tmp_path):
    """An empty working folder of the test's own."""
    directory = tmp_path / "work"
    directory.mkdir()
    return directory


@pytest.fixture
def quiet_host():
    """The host's journal does not grow during the test (its calls are still answered and failed as
    configured): for calls repeated many times."""
    host.recording = False
    yield
    host.recording = True


@pytest.fixture
def installation(tmp_path):
    """A complete installation of the current host; the module's settings paths point at it."""
    return install(tmp_path / "site")


@pytest.fixture
def ready(installation, capsys):
    """The module set up against `installation`; the journal and the output start empty."""
    assert core.setup_brennic_computer(installation.directory, core.BrennicModule.Olvaris) is True
    host.clear_journal()
    capsys.readouterr()
    return installation
