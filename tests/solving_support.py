"""Helpers shared by the solving tests: model files on disk, host models and
.fre files made by the host directly, the solver assemblies loaded, and a
call recorder to stand in for module functions."""

import os
import threading

import pytest

import brennic_sim
from conftest import core, host

SOLVER_ASSEMBLIES = (
    "Brennic.SDK.dll",
    "Brennic.Helper.dll",
    "Brennic.Olvaris.Core.dll",
    "Brennic.Norvex.Core.dll",
    "Brennic.Dodiz.Core.dll",
)

# setDaemon is what the module calls; its deprecation notice is not the test's business.
IGNORE_SET_DAEMON = pytest.mark.filterwarnings("ignore:setDaemon:DeprecationWarning")


def model_file(directory, name="pipe.tarnel", kind="Olvaris", nodes=(1, 2, 3), **options):
    """Writes a `.tarnel` file without any host call and returns its path."""
    os.makedirs(str(directory), exist_ok=True)
    path = os.path.join(str(directory), name)
    brennic_sim.write_tarnel_file(path, kind=kind, nodes=nodes, **options)
    return path


def host_model(path):
    """The host model read from `path` by the host itself."""
    from Brennic.Olvaris.Core import Model

    model = Model()
    model.LoadFromFile(path)
    return model


def fre_file(model, path):
    """A `.fre` file the Norvex solver can read, written by the host model."""
    from Brennic.Olvaris.Core import NorvexLibrary

    NorvexLibrary.Initialize(os.path.join(core._dllPath_, "Brennic.Norvex.lib"))
    model.WriteFreFile(path, None, 20, 1, False, False, True, False, True, False, None, None)
    return path


def touch(path, text="x"):
    with open(str(path), "w") as stream:
        stream.write(text)
    return str(path)


class Recorder:
    """Stands in for a module function: records each call's arguments and
    thread, then runs `effect` (if any) and returns its result or `result`."""

    def __init__(self, result=None, effect=None):
        self.calls = []
        self.threads = []
        self.result = result
        self.effect = effect

    def __call__(self, *args):
        self.calls.append(args)
        self.threads.append(threading.get_ident())
        if self.effect is not None:
            return self.effect(*args)
        return self.result


@pytest.fixture
def solvers_loaded(ready, capsys):
    """Set up, with every assembly the solver runs import already loaded."""
    for name in SOLVER_ASSEMBLIES:
        core.load_dll(name)
    host.clear_journal()
    capsys.readouterr()
    return ready
