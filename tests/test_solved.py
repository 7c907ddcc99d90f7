"""`solved`: the solution disposed of on leaving the block, and an exception naming the file and
the reason where solve gives None; the worker thread's report captured without losing others'."""

import os
import threading

import pytest
import System

import brennic_computer
from brennic_computer import NoSolution, solved
from brennic_computer.worker_errors import captured_worker_errors
from solving_support import IGNORE_SET_DAEMON, model_file, solvers_loaded  # noqa: F401
from support import GUARD_MESSAGE, FailingShutil, core, host

pytestmark = IGNORE_SET_DAEMON


@pytest.fixture
def pipe(solvers_loaded, tmp_path):
    return model_file(tmp_path / "pipe", "pipe.tarnel")


def test_solution_given_to_the_block_and_disposed_after(pipe, system_temp):
    with solved(pipe, "Norvex") as solution:
        assert solution is core._Solution_ and solution.NodeCount == 3
        sandbox = core._tempDirectory_
        assert os.path.dirname(sandbox) == system_temp
    assert solution.IsDisposed and core._Solution_ is None and not os.path.exists(sandbox)

    with pytest.raises(KeyError):
        with solved(pipe, "Dodiz", sandbox=False) as solution:
            raise KeyError("the block's own error")
    assert solution.IsDisposed and core._Solution_ is None


def test_missing_file_keeps_the_previous_solution(pipe, tmp_path, capsys):
    previous = core.solve(pipe, "Norvex", True)
    missing = str(tmp_path / "nope.tarnel")
    with pytest.raises(NoSolution) as caught:
        with solved(missing, "Norvex"):
            pass
    assert str(caught.value) == "no solution for '%s' with Norvex: Invalid filename" % missing
    assert (caught.value.filename, caught.value.printed, caught.value.worker_error) == (missing, ("Invalid filename",),
                                                                                       None)
    assert core._Solution_ is previous and not previous.IsDisposed
    assert capsys.readouterr().out == ""


def test_invalid_model_leaves_no_sandbox(solvers_loaded, tmp_path, system_temp):
    junk = tmp_path / "junk.tarnel"
    junk.write_text("not a model")
    with pytest.raises(NoSolution, match="Invalid tarnel$"):
        with solved(junk, "Norvex"):
            pass
    assert os.listdir(system_temp) == []


def test_missing_solver_path_named(pipe):
    core._Norvex_ = None
    with pytest.raises(NoSolution) as caught:
        with solved(pipe, "Norvex"):
            pass
    assert caught.value.reason == ("no path is configured for the Norvex solver in '%s' (brennic_computer._Norvex_ is "
                                   "None); set the solver's path in the application" % core._settingsPath_)


def test_worker_exception_named_and_not_reported_elsewhere(pipe, monkeypatch):
    seen = []
    monkeypatch.setattr(threading, "excepthook", seen.append)
    host.fail("NorvexSolver.Run", System.InvalidOperationException("solver crashed"))
    with pytest.raises(NoSolution) as caught:
        with solved(pipe, "Norvex"):
            pass
    error = caught.value.worker_error
    # The message of a host exception goes on with the host's stack trace.
    assert (error.type, error.message.splitlines()[0]) == ("System.InvalidOperationException", "solver crashed")
    assert caught.value.reason == "the solver run raised System.InvalidOperationException: solver crashed"
    assert "System.InvalidOperationException: solver crashed" in str(caught.value) and "Traceback" in str(caught.value)
    assert seen == [] and threading.excepthook == seen.append


def test_errors_of_solve_pass_unchanged(tmp_path):
    with pytest.raises(OSError, match=GUARD_MESSAGE.replace("(", r"\(").replace(")", r"\)")):
        with solved(tmp_path / "pipe.tarnel", "Norvex"):
            pass


def test_lines_of_a_solution_are_passed_on(pipe, capsys, tmp_path, monkeypatch):
    core._tempDirectory_ = str(tmp_path)      # a directory disposal cannot delete
    monkeypatch.setattr(core, "shutil", FailingShutil(PermissionError("in use")))
    with solved(pipe, "Norvex"):
        assert capsys.readouterr().out == "Impossible to delete temp directory : in use\n"


def test_capture_takes_only_threads_started_inside_and_restores_the_hook(monkeypatch):
    seen = []
    monkeypatch.setattr(threading, "excepthook", seen.append)
    release = threading.Event()

    def raise_when_released(message):
        release.wait()
        raise RuntimeError(message)

    older = threading.Thread(target=raise_when_released, args=("older thread",))
    older.start()
    with captured_worker_errors() as outer, captured_worker_errors() as inner:
        inside = threading.Thread(target=raise_when_released, args=("started inside",))
        inside.start()
        release.set()
        inside.join()
        older.join()
    assert [report.message for report in inner] == ["started inside"] and outer == []
    assert [str(report.exc_value) for report in seen] == ["older thread"]
    assert threading.excepthook == seen.append


def test_public_names():
    assert brennic_computer.solved is solved and brennic_computer.NoSolution is NoSolution
