"""Shared fixtures: the host is started before the module is imported, and
every test starts from the module's initial state.

One host per process, chosen by BRENNIC_HOST: "sim" (the default: brennic_sim
stands in for clr, pythoncom and the application) or "dotnet" (the simulated
application as .NET assemblies, driven through pythonnet's real clr; pythoncom
stays simulated). The tests are written once against `host`, which offers the
same surface for both. A test that only makes sense for one host carries the
marker `sim_only(reason)` or `dotnet_only(reason)` and is skipped on the other."""

import os
import tempfile

import pytest

import brennic_sim
from brennic_sim.members import base_library_members

HOST_KIND = os.environ.get("BRENNIC_HOST") or "sim"
host = brennic_sim.start(HOST_KIND)

import brennic_computer  # noqa: E402
from brennic_computer import brennic_core as core  # noqa: E402

if HOST_KIND == "dotnet":
    # The real bridge, with its AddReference calls recorded in the host's journal.
    core.clr = host.bridge

ON_DOTNET = HOST_KIND == "dotnet"
# Calls of the .NET base library, which only the simulated bridge records.
BASE_LIBRARY_CALLS = base_library_members()

SETTINGS_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
DATA_SOURCES_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"
GUARD_MESSAGE = (
    "Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' "
    "and set up with Olvaris installation directory."
)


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


def application_names():
    """The names of the journal, without the base library's calls."""
    return [name for name in host.names() if name not in BASE_LIBRARY_CALLS]


def host_kinds():
    """The host's own BrennicModule enumeration (not the module's enum of that name)."""
    if ON_DOTNET:
        from Brennic.SDK import BrennicModule
    else:
        from brennic_sim.sdk import BrennicModule
    return BrennicModule


def project_studies(project_directory, file_name=None):
    """{study name: kind name} of a project as its file on disk holds it."""
    if file_name is None:
        file_name = os.path.basename(project_directory) + ".project"
    document = host.read_project_file(os.path.join(project_directory, file_name))
    return {study["Name"]: study["Kind"] for study in document["Studies"]}


def install(root, **options):
    """An installation of the current host under `root`; the module's settings paths point at it."""
    inst = host.install(str(root), **options)
    core._settingsPath_ = inst.settings_path
    core._dataSourcesPath_ = inst.data_sources_path
    return inst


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
    """A complete installation of the current host; the module's settings paths point at it."""
    return install(tmp_path / "site")


@pytest.fixture
def ready(installation, capsys):
    """The module set up against `installation`; the journal and the output start empty."""
    assert core.setup_brennic_computer(installation.directory, core.BrennicModule.Olvaris) is True
    host.clear_journal()
    capsys.readouterr()
    return installation
