"""One solve at a time per process: a solve entered while another thread is
solving is refused before any step; the same thread may enter again, and one
thread may solve after another."""

import os
import threading

import pytest

from solving_support import (  # noqa: F401
    IGNORE_SET_DAEMON, held_worker, host_model, model_file, pipe_file, solvers_loaded)
from support import core, host

pytestmark = IGNORE_SET_DAEMON


@pytest.fixture
def solving_elsewhere(pipe_file, held_worker):
    """Another thread inside solve(), its worker held; the solve ends after the test."""
    worker = held_worker("start", interrupt=False)
    results = []
    other = threading.Thread(target=lambda: results.append(core.solve(pipe_file, "Norvex", True)))
    other.start()
    worker.held.wait()
    yield
    worker.gate.set()
    other.join(60)  # only the solving thread joins its worker (two joins at once race on PyPy)
    assert results[0].SolverName == "Norvex"


@pytest.mark.parametrize("function", ["solve", "solvePipingModel", "solveStructureModel"])
def test_solve_from_another_thread_is_refused_before_any_step(pipe_file, tmp_path, solving_elsewhere, system_temp,
                                                               capsys, function):
    beam = model_file(tmp_path / "beam", "beam.tarnel", kind="Kestrand")
    args = {
        "solve": (pipe_file, "Norvex", False),
        "solvePipingModel": (host_model(pipe_file), pipe_file, "Dodiz", os.path.dirname(pipe_file)),
        "solveStructureModel": (host_model(beam), beam, os.path.dirname(beam)),
    }[function]
    state = (list(host.journal), core._Solution_, core._tempDirectory_, os.listdir(system_temp))
    core._validSetup_ = False  # refused before the setup guard too

    with pytest.raises(RuntimeError) as raised:
        getattr(core, function)(*args)

    message = str(raised.value)
    for part in ("one model at a time", "brennic_computer.batch.solve_many", "worker processes",
                 "python -m brennic_computer solve"):
        assert part in message
    core._validSetup_ = True
    assert (host.journal, core._Solution_, core._tempDirectory_, os.listdir(system_temp)) == state
    assert capsys.readouterr().out == ""


def test_the_same_thread_may_enter_again_and_threads_may_solve_in_turn(pipe_file, monkeypatch):
    entered = []
    dispatch = core.solvePipingModel

    def through_the_namespace(*args):
        entered.append(threading.get_ident())
        return dispatch(*args)

    monkeypatch.setattr(core, "solvePipingModel", through_the_namespace)
    assert core.solve(pipe_file, "Norvex", True).SolverName == "Norvex"
    results = []
    other = threading.Thread(target=lambda: results.append(core.solve(pipe_file, "Dodiz", True)))
    other.start()
    other.join(60)
    assert results[0].SolverName == "Dodiz"
    assert entered == [threading.get_ident(), other.ident]
