"""Solving repeated many times leaks no memory, references, threads or
sandbox directories."""

import os
import threading

import pytest

from leakcheck import SIM_ONLY, assert_no_leak
from solving_support import IGNORE_SET_DAEMON, fre_file, host_model, model_file, solvers_loaded, touch  # noqa: F401
from support import FailingShutil, core, host

pytestmark = [IGNORE_SET_DAEMON, SIM_ONLY]


@pytest.fixture
def quiet(quiet_host, monkeypatch):
    """No journal growth, and worker errors dropped instead of collected by the test runner."""
    monkeypatch.setattr(threading, "excepthook", lambda report: None)


@pytest.fixture
def work(solvers_loaded, tmp_path, quiet):
    directory = str(tmp_path / "work")
    pipe_path = model_file(directory, "pipe.tarnel")
    beam_path = model_file(directory, "beam.tarnel", kind="Kestrand")
    fre_file(host_model(pipe_path), os.path.join(directory, "pipe.fre"))
    touch(os.path.join(directory, "loads.thf"))
    return directory, pipe_path, beam_path


def solve_and_dispose(filename, solvername, sandbox):
    def call():
        core.solve(filename, solvername, sandbox)
        core.disposeSolution()
    return call


@pytest.mark.parametrize("solvername, sandbox", [("Norvex", True), ("Dodiz", True), ("Norvex", False)])
def test_solve_leaves_nothing_behind(work, system_temp, solvername, sandbox):
    _, pipe_path, _ = work
    threads = threading.active_count()
    solvername = "".join(solvername)  # an object of the test's own to watch
    assert_no_leak(solve_and_dispose(pipe_path, solvername, sandbox), pipe_path, solvername)
    assert threading.active_count() == threads
    assert os.listdir(system_temp) == []
    assert core._Solution_ is None


def test_structure_solve(work, system_temp):
    _, _, beam_path = work
    threads = threading.active_count()
    assert_no_leak(solve_and_dispose(beam_path, "Dodiz", True), beam_path)
    assert threading.active_count() == threads
    assert os.listdir(system_temp) == []


def test_solve_soft_failures(work, capsys):
    directory, pipe_path, _ = work
    damaged = touch(os.path.join(directory, "damaged.tarnel"), "damaged")
    missing = os.path.join(directory, "missing.tarnel")
    for filename, solvername in ((missing, "Norvex"), (damaged, "Norvex"), (pipe_path, "unknown")):
        assert_no_leak(lambda: core.solve(filename, solvername, False), filename, solvername)
        capsys.readouterr()


def test_solve_errors(work, monkeypatch):
    _, pipe_path, _ = work
    core._validOlvaris_ = False
    assert_no_leak(lambda: core.solve(pipe_path, "Norvex", True), pipe_path)
    core._validSetup_ = False
    assert_no_leak(lambda: core.solve(pipe_path, "Norvex", True), pipe_path)


def test_dispatch_paths(work, capsys):
    directory, pipe_path, beam_path = work
    pipe, beam = host_model(pipe_path), host_model(beam_path)
    calls = [
        lambda: core.solvePipingModel(None, pipe_path, "Norvex", directory),
        lambda: core.solvePipingModel(beam, beam_path, "Norvex", directory),
        lambda: core.solveStructureModel(pipe, pipe_path, directory),
        lambda: core.solvePipingModel(pipe, pipe_path, "norvex", directory),
        lambda: core.solvePipingModel(pipe, pipe_path, "Dodiz", os.path.join(directory, "gone")),
        lambda: core.solveStructureModel(beam, beam_path, directory),
    ]
    threads = threading.active_count()
    for call in calls:
        assert_no_leak(call, pipe, beam, pipe_path, directory)
        core._Solution_ = None
        capsys.readouterr()
    assert threading.active_count() == threads


@pytest.mark.parametrize("worker", ["_NorvexSolve", "_DodizSolve"])
@pytest.mark.parametrize("failure", [None, "Run answer", "Run error", "error and release error"])
def test_worker_paths(work, worker, failure):
    directory, pipe_path, _ = work
    pipe = host_model(pipe_path)
    solver = worker[1:-len("Solve")] + "Solver"
    if failure == "Run answer":
        host.answer(solver + ".Run", 3)
    elif failure is not None:
        host.fail(solver + ".Run", ValueError)
    if failure == "error and release error":
        host.fail("pythoncom.CoUninitialize", RuntimeError)

    def call():
        getattr(core, worker)(pipe, pipe_path, directory)
        core.disposeSolution()

    assert_no_leak(call, pipe, pipe_path, directory)


def test_disposal_paths(quiet, system_temp, monkeypatch, capsys):
    class Solution:
        def Dispose(self):
            pass

    sandbox = os.path.join(system_temp, "sandbox")

    def dispose_solution_and_directory():
        core._Solution_ = Solution()
        os.makedirs(os.path.join(sandbox, "sub"))
        core._tempDirectory_ = sandbox
        core.disposeSolution()

    assert_no_leak(dispose_solution_and_directory)
    assert not os.path.exists(sandbox)
    assert_no_leak(core.disposeSolution)

    os.makedirs(sandbox)
    monkeypatch.setattr(core, "shutil", FailingShutil(lambda: OSError("locked"), record=False))
    assert_no_leak(core.disposeSolution, sandbox)
    capsys.readouterr()
