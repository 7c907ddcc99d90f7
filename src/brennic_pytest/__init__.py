"""Pytest fixtures for testing scripts that use brennic_computer, against the simulated host.

Registered as the pytest plugin "brennic_sim" (a package of its own, so that loading it imports neither
the simulator nor the module). It is opt-in: loading it activates nothing; only a test that requests one
of these fixtures does:

- `brennic_host`: the simulated host, active and reset for the test (`brennic_sim.host`). The module
  brennic_computer starts the test not set up, as after its import. Afterwards the host is reset,
  the module's state globals and the working directory are restored, and the simulation is
  deactivated again unless it was active before the test.
- `brennic_installation`: a complete simulated installation under the test's `tmp_path`
  (a `brennic_sim.Installation`); the module's settings paths point at its settings files
  (`brennic_computer.testing.point_at`), and the system temporary directory (where solve sandboxes
  go) is a folder of `tmp_path` for the test.
- `brennic`: the package `brennic_computer`, set up against `brennic_installation` with
  `BrennicModule.All`; the host's journal starts empty and setup's printed lines are dropped.

The module initialises once per process, so its state globals would carry from one test to the next;
the fixtures put them back as they were before the test.
"""

import contextlib
import importlib
import io
import os
import sys
import tempfile

import pytest

PACKAGE = "brennic_computer"
CORE_MODULE = "brennic_computer.brennic_core"
INSTALLATION_FOLDER = "brennic-installation"
TEMP_FOLDER = "brennic-temp"
# Globals a host reset makes stale: the module's record of loaded assemblies and everything of setup.
_NOT_SET_UP = {
    "_validSetup_": False,
    "_validOlvaris_": False,
    "_validKestrand_": False,
    "_CultureInfo_": None,
    "_exePath_": None,
    "_dllPath_": None,
    "_Dodiz_": None,
    "_Norvex_": None,
    "_Solution_": None,
    "_dataPath_": None,
    "_projectPath_": None,
    "_Application_": None,
    "_commandController_": None,
    "_tempDirectory_": None,
}


def _start_not_set_up(core):
    """Put the module in the state of a fresh import (a new, empty list of loaded assemblies), its
    settings paths aside."""
    for name, value in _NOT_SET_UP.items():
        setattr(core, name, value)
    core._dlls_ = []


def _import_core():
    """brennic_core, imported now that the simulated bridge is active. A package imported before (at the
    top of a test file) could not import it then; it is run again to bind the module's functions."""
    package = sys.modules.get(PACKAGE)
    if package is not None and CORE_MODULE not in sys.modules:
        importlib.reload(package)
    return importlib.import_module(CORE_MODULE)


@pytest.fixture
def brennic_host():
    """The simulated host (`brennic_sim.host`), active and reset; brennic_computer not set up."""
    import brennic_sim

    with brennic_sim.activated() as host:
        host.reset()
        core = _import_core()
        import brennic_computer
        saved = {name: getattr(core, name) for name in brennic_computer.STATE_GLOBALS}
        _start_not_set_up(core)
        cwd = os.getcwd()
        try:
            yield host
        finally:
            os.chdir(cwd)
            for name, value in saved.items():
                setattr(core, name, value)
            host.reset()


@pytest.fixture
def brennic_installation(brennic_host, tmp_path):
    """A complete simulated installation under `tmp_path`; the module's settings paths point at it."""
    import brennic_sim
    from brennic_computer.testing import point_at

    temp = tmp_path / TEMP_FOLDER
    temp.mkdir()
    saved_tempdir = tempfile.tempdir
    tempfile.tempdir = str(temp)
    try:
        installation = brennic_sim.install(str(tmp_path / INSTALLATION_FOLDER))
        point_at(installation)
        yield installation
    finally:
        tempfile.tempdir = saved_tempdir


@pytest.fixture
def brennic(brennic_installation, brennic_host):
    """The package brennic_computer, set up against `brennic_installation`; journal empty."""
    import brennic_computer

    # Setup prints each assembly it loads; that output is not the test's.
    with contextlib.redirect_stdout(io.StringIO()):
        valid = brennic_computer.setup_brennic_computer(brennic_installation.directory,
                                                        brennic_computer.BrennicModule.All)
    if valid is not True:
        pytest.fail("setup_brennic_computer refused the simulated installation at %r"
                    % brennic_installation.directory)
    brennic_host.clear_journal()
    return brennic_computer
