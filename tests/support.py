"""What the tests share besides fixtures (those are in conftest.py): the host, started here before the
module is imported, the module itself, its constants and the helpers many test files use.

One host per process, chosen by BRENNIC_HOST: "sim" (the default: brennic_sim stands in for clr,
pythoncom and the application) or "dotnet" (the simulated application as .NET assemblies, driven
through pythonnet's real clr; pythoncom stays simulated). The tests are written once against `host`,
which offers the same surface for both."""

import contextlib
import os
import shutil

import pytest

import brennic_sim
from brennic_sim.members import base_library_members

HOST_KIND = os.environ.get("BRENNIC_HOST") or "sim"
ON_DOTNET = HOST_KIND == "dotnet"
host = brennic_sim.start(HOST_KIND)

import brennic_computer  # noqa: E402
from brennic_computer import brennic_core as core  # noqa: E402
from brennic_computer.testing import point_at  # noqa: E402

if ON_DOTNET:
    # The real bridge, with its AddReference calls recorded in the host's journal.
    core.clr = host.bridge

# Calls of the .NET base library, which only the simulated bridge records.
BASE_LIBRARY_CALLS = base_library_members()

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


def install(root, **options):
    """An installation of the current host under `root`; the module's settings paths point at it."""
    inst = host.install(str(root), **options)
    point_at(inst)
    return inst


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


@contextlib.contextmanager
def refused_by_guard():
    """Expects the block to raise the OSError of a missing setup, with exactly the guard's message;
    gives pytest's ExceptionInfo."""
    with pytest.raises(OSError) as raised:
        yield raised
    assert raised.value.args == (GUARD_MESSAGE,)


class FailingShutil:
    """The module's `shutil` with one operation (`rmtree` unless another is named) failing: each call
    raises `error`, an exception raised as it is, or made anew at each call when `error` is callable
    (an exception class, or a function returning an exception). The first argument of each call is
    kept in `paths`, unless `record` is False (a leak check repeats the call: nothing of one call may
    outlive it). Every other function is the real one."""

    def __init__(self, error, operation="rmtree", record=True):
        self.error = error
        self.operation = operation
        self.paths = [] if record else None

    def __getattr__(self, name):
        if name != self.operation:
            return getattr(shutil, name)
        return self._fail

    def _fail(self, path, *args, **kwargs):
        if self.paths is not None:
            self.paths.append(path)
        raise self.error() if callable(self.error) else self.error
