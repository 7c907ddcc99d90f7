"""Helpers shared by the solving tests: model files on disk, host models and
.fre files made by the host directly, the solver assemblies loaded, and a
call recorder to stand in for module functions."""

import os
import threading
import types

import pytest

from support import core, host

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
    host.write_tarnel_file(path, kind=kind, nodes=nodes, **options)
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


class EarlierSolution:
    """A solution left by an earlier solve: records whether it was disposed."""

    def __init__(self):
        self.disposed = False

    def Dispose(self):
        self.disposed = True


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


class HeldWorker:
    """Stands in for the module's `threading`: the first worker thread started
    is held at `where` until release() ("start": before it runs anything;
    "Run": inside the simulated Norvex solver's Run), and, when `interrupt` is set, its
    caller's wait ends with KeyboardInterrupt once it is held ("after": once
    it has ended), as Ctrl+C ends it. Later threads run as usual.
    `first_thread` is the first worker as the host's journal names it."""

    def __init__(self, monkeypatch, where="start", interrupt=True):
        self.threads = []
        self.first_thread = None
        self.held = threading.Event()
        self.gate = threading.Event()
        helper = self

        class Thread(threading.Thread):
            def run(self):
                if self is helper.first:
                    helper.first_thread = host.current_thread()
                if self is helper.first and where == "start":
                    helper.hold()
                super().run()

            def join(self, timeout=None):
                if self is not helper.first or not interrupt:
                    return super().join(timeout)
                if where == "after":
                    super().join()
                else:
                    helper.held.wait()
                raise KeyboardInterrupt

            def start(self):
                helper.threads.append(self)
                super().start()

        monkeypatch.setattr(core, "threading", types.SimpleNamespace(Thread=Thread))
        if where == "Run":
            from brennic_sim.solvers import NorvexSolver
            run = NorvexSolver.Run

            def held_run(solver):
                if threading.current_thread() is helper.first:
                    helper.hold()
                return run(solver)

            monkeypatch.setattr(NorvexSolver, "Run", held_run)

    @property
    def first(self):
        return self.threads[0] if self.threads else None

    def hold(self):
        self.held.set()
        self.gate.wait()

    def finish(self):
        """Releases the held worker and waits until every worker has ended."""
        self.gate.set()
        for thread in self.threads:
            threading.Thread.join(thread, 60)
            assert not thread.is_alive()


@pytest.fixture
def held_worker(monkeypatch):
    """Makes HeldWorker(where, interrupt); every worker is released and joined afterwards."""
    made = []

    def make(where="start", interrupt=True):
        made.append(HeldWorker(monkeypatch, where, interrupt))
        return made[-1]

    yield make
    for helper in made:
        helper.finish()


@pytest.fixture
def pipe_file(solvers_loaded, tmp_path):
    """A piping model file with its .fre file, in a folder of its own."""
    path = model_file(tmp_path / "work", "pipe.tarnel")
    fre_file(host_model(path), os.path.join(str(tmp_path / "work"), "pipe.fre"))
    host.clear_journal()
    return path
