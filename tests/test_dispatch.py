"""Piping and structure dispatch: checks, solver choice, assemblies and the
worker thread."""

import os
import subprocess
import sys
import threading
import types

import pytest

from solving_support import IGNORE_SET_DAEMON, EarlierSolution, Recorder, fre_file, host_model, model_file
from support import core, host, refused_by_guard

pytestmark = IGNORE_SET_DAEMON

SOLVER_NAME_MESSAGE = "Invalid solver name. use 'Dodiz' or 'Norvex'.\n"


@pytest.fixture
def models(ready, tmp_path):
    """A piping and a structure model with their files in one working directory."""
    directory = str(tmp_path / "work")
    pipe_path = model_file(directory, "pipe.tarnel")
    beam_path = model_file(directory, "beam.tarnel", kind="Kestrand")
    pipe = host_model(pipe_path)
    fre_file(pipe, os.path.join(directory, "pipe.fre"))
    host.clear_journal()
    return types.SimpleNamespace(pipe=pipe, pipe_path=pipe_path, beam=host_model(beam_path), beam_path=beam_path,
                                 directory=directory)


def piping(models, solvername):
    return core.solvePipingModel(models.pipe, models.pipe_path, solvername, models.directory)


def structure(models):
    return core.solveStructureModel(models.beam, models.beam_path, models.directory)


# --- checks ---------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "flags, call",
    [
        ({"_validSetup_": False}, "piping"),
        ({"_validSetup_": False}, "structure"),
        ({"_validOlvaris_": False}, "piping"),
        ({"_validKestrand_": False}, "structure"),
        ({"_validSetup_": 0, "_validOlvaris_": True, "_validKestrand_": True}, "piping"),
    ],
)
def test_guard(models, flags, call):
    for name, value in flags.items():
        setattr(core, name, value)
    core._Solution_ = earlier = EarlierSolution()
    with refused_by_guard():
        piping(models, "Norvex") if call == "piping" else structure(models)
    assert core._Solution_ is earlier


def test_guard_of_the_other_kind_does_not_matter(models):
    core._validKestrand_ = False
    assert piping(models, "Norvex") is core._Solution_ is not None
    core._validKestrand_, core._validOlvaris_ = True, False
    assert structure(models) is core._Solution_ is not None


@pytest.mark.parametrize("function, args", [
    ("solvePipingModel", (None, "pipe.tarnel", "Norvex", ".")),
    ("solveStructureModel", (None, "beam.tarnel", ".")),
])
def test_missing_model_is_refused_before_anything_is_loaded(ready, loads, function, args):
    core._Solution_ = earlier = EarlierSolution()
    with pytest.raises(OSError) as raised:
        getattr(core, function)(*args)
    assert raised.value.args == ("Invalid tarnel.",)
    assert loads == []
    assert core._Solution_ is earlier


@pytest.mark.parametrize("call, message", [
    ("piping_with_beam", "The tarnel is not a piping model."),
    ("structure_with_pipe", "The tarnel is not a structure model."),
])
def test_model_of_the_other_kind(models, loads, call, message):
    core._Solution_ = earlier = EarlierSolution()
    with pytest.raises(OSError) as raised:
        if call == "piping_with_beam":
            core.solvePipingModel(models.beam, models.beam_path, "Dodiz", models.directory)
        else:
            core.solveStructureModel(models.pipe, models.pipe_path, models.directory)
    assert raised.value.args == (message,)
    assert loads == ["Brennic.Olvaris.Core.dll"]
    assert core._Solution_ is earlier


def test_model_of_neither_kind(models, tmp_path):
    other = host_model(model_file(tmp_path / "other", code="Other code"))
    with pytest.raises(OSError, match="not a piping model"):
        core.solvePipingModel(other, "x.tarnel", "Norvex", ".")
    with pytest.raises(OSError, match="not a structure model"):
        core.solveStructureModel(other, "x.tarnel", ".")


# --- solver choice ----------------------------------------------------------------------------------

@pytest.mark.parametrize("solvername", ["dodiz", "NORVEX", " Norvex", "Norvex ", "", None])
def test_unknown_solver_name(models, loads, capsys, solvername):
    core._Solution_ = earlier = EarlierSolution()
    assert piping(models, solvername) is None
    assert capsys.readouterr().out == SOLVER_NAME_MESSAGE
    assert core._Solution_ is None
    assert not earlier.disposed
    assert loads == ["Brennic.Olvaris.Core.dll"]


@pytest.mark.parametrize("call, missing", [
    ("piping Dodiz", "_Dodiz_"),
    ("piping Norvex", "_Norvex_"),
    ("structure", "_Dodiz_"),
])
def test_solver_without_path_returns_none_silently(models, loads, monkeypatch, capsys, call, missing):
    setattr(core, missing, None)
    thread_factory = Recorder()
    monkeypatch.setattr(core, "threading", types.SimpleNamespace(Thread=thread_factory))
    core._Solution_ = EarlierSolution()

    result = structure(models) if call == "structure" else piping(models, call.split()[1])

    assert result is None
    assert core._Solution_ is None
    assert capsys.readouterr().out == ""
    assert loads == ["Brennic.Olvaris.Core.dll"]
    assert thread_factory.calls == []


@pytest.mark.parametrize("call, assemblies, worker", [
    ("piping Dodiz", ["Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Dodiz.Core.dll"], "Dodiz"),
    ("piping Norvex", ["Brennic.SDK.dll", "Brennic.Norvex.Core.dll"], "Norvex"),
    ("structure", ["Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Dodiz.Core.dll"], "Dodiz"),
])
def test_solver_assemblies_and_run(models, loads, capsys, call, assemblies, worker):
    result = structure(models) if call == "structure" else piping(models, call.split()[1])

    assert loads == ["Brennic.Olvaris.Core.dll"] + assemblies
    assert result is core._Solution_
    assert result.SolverName == worker
    assert host.calls(worker + "Solver")
    # Setup loaded the SDK already; only the newly loaded assemblies are announced.
    assert capsys.readouterr().out == "".join(name + " loaded\n" for name in assemblies[1:])


# --- the worker thread -------------------------------------------------------------------------------

class RecordingThread(threading.Thread):
    """A real thread that records how it is made and driven."""

    events = []

    def __init__(self, *args, **kwargs):
        RecordingThread.events.append(("init", args, kwargs))
        super().__init__(*args, **kwargs)

    def setDaemon(self, daemonic):
        RecordingThread.events.append(("setDaemon", daemonic))
        super().setDaemon(daemonic)

    def start(self):
        RecordingThread.events.append(("start",))
        super().start()

    def join(self, *args):
        RecordingThread.events.append(("join",) + args)
        super().join(*args)


@pytest.mark.parametrize("call, worker", [
    ("piping Dodiz", "_DodizSolve"),
    ("piping Norvex", "_NorvexSolve"),
    ("structure", "_DodizSolve"),
])
def test_worker_runs_on_a_daemon_thread_joined_at_once(models, monkeypatch, call, worker):
    RecordingThread.events = []
    monkeypatch.setattr(core, "threading", types.SimpleNamespace(Thread=RecordingThread))
    result_of_run = object()
    seen = {}

    def fake_worker(*args):
        current = threading.current_thread()
        seen.update(args=args, thread=current.ident, daemon=current.daemon)
        core._Solution_ = result_of_run

    # The worker is the module global at the moment of the call.
    monkeypatch.setattr(core, worker, fake_worker)
    threads_before = threading.active_count()
    result = structure(models) if call == "structure" else piping(models, call.split()[1])

    tarnel, path = (models.beam, models.beam_path) if call == "structure" else (models.pipe, models.pipe_path)
    assert RecordingThread.events == [
        ("init", (), {"target": fake_worker, "args": (tarnel, path, models.directory)}),
        ("setDaemon", True),
        ("start",),
        ("join",),
    ]
    assert seen["args"] == (tarnel, path, models.directory)
    assert seen["thread"] != threading.get_ident()
    assert seen["daemon"] is True
    assert result is result_of_run
    assert threading.active_count() == threads_before


def test_worker_error_is_reported_by_the_thread_hook_and_not_raised(models, monkeypatch):
    reported = []
    monkeypatch.setattr(threading, "excepthook", reported.append)
    core._Solution_ = EarlierSolution()

    result = core.solvePipingModel(models.pipe, models.pipe_path, "Norvex", os.path.join(models.directory, "gone"))

    assert result is None
    assert core._Solution_ is None
    assert [type(report.exc_value) for report in reported] == [FileNotFoundError]
    assert reported[0].thread.daemon
    # COM was initialised and released on the worker's thread, not on the test's.
    assert list(host.com_balance().values()) == [0] and host.current_thread() not in host.com_balance()


WORKER_ERROR_SCRIPT = """
import sys, warnings
warnings.simplefilter("ignore")
import brennic_sim
host = brennic_sim.start()
import System
from brennic_computer import brennic_core as core
from brennic_computer.testing import point_at
site = host.install(sys.argv[1])
point_at(site)
core.setup_brennic_computer(site.directory, core.BrennicModule.Olvaris)
host.write_tarnel_file(sys.argv[2], kind="Kestrand", nodes=(1, 2))
host.fail("DodizSolver.Run", System.InvalidOperationException("solver crashed"))
print("result:", core.solveStructureModel(core.loadTarnel(sys.argv[2]), sys.argv[2], sys.argv[3]))
"""


def test_worker_error_traceback_on_standard_error(tmp_path):
    # In a process of its own, so that the runtime's own handler reports it
    # (the test runner replaces that handler while tests run).
    site, model = str(tmp_path / "site"), str(tmp_path / "beam.tarnel")
    done = subprocess.run([sys.executable, "-c", WORKER_ERROR_SCRIPT, site, model, str(tmp_path)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == "result: None"
    assert "Exception in thread" in done.stderr
    assert "InvalidOperationException: solver crashed" in done.stderr


def test_failed_run_returns_none(models):
    host.answer("NorvexSolver.Run", 2)
    assert piping(models, "Norvex") is None
    assert core._Solution_ is None
    assert "NorvexSolver.Dispose" in host.names()


def test_previous_solution_dropped_without_disposal(models):
    core._Solution_ = earlier = EarlierSolution()
    result = piping(models, "Norvex")
    assert result.SolverName == "Norvex"
    assert not earlier.disposed


def test_keyword_arguments(models):
    result = core.solvePipingModel(directory=models.directory, solvername="Dodiz", tarnelFilename=models.pipe_path,
                                   tarnel=models.pipe)
    assert result.SolverName == "Dodiz"
    assert host.calls("DodizSolver")[0][2] == models.pipe_path
