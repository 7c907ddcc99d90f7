"""Disposal of the latest solution and of the sandbox directory."""

import os

import pytest

from solving_support import IGNORE_SET_DAEMON, touch
from support import FailingShutil, core, host

pytestmark = IGNORE_SET_DAEMON


class FakeSolution:
    def __init__(self, error=None):
        self.disposals = 0
        self.error = error

    def Dispose(self):
        self.disposals += 1
        if self.error is not None:
            raise self.error


@pytest.fixture
def sandbox(system_temp):
    directory = os.path.join(system_temp, "0f4c7a52-5b43-4b8e-9a1d-3e1c2f0d9b77")
    os.makedirs(os.path.join(directory, "sub"))
    touch(os.path.join(directory, "pipe.tarnel"))
    touch(os.path.join(directory, "sub", "loads.thf"))
    return directory


def test_before_setup_does_nothing(capsys):
    assert core.disposeSolution() is None
    assert core._Solution_ is None
    assert capsys.readouterr().out == ""
    assert host.names() == []


def test_disposes_solution_and_deletes_sandbox(sandbox, capsys):
    core._Solution_ = solution = FakeSolution()
    core._tempDirectory_ = sandbox

    assert core.disposeSolution() is None
    assert solution.disposals == 1
    assert core._Solution_ is None
    assert not os.path.exists(sandbox)
    assert core._tempDirectory_ == sandbox

    # A second call finds nothing to do.
    assert core.disposeSolution() is None
    assert solution.disposals == 1
    assert capsys.readouterr().out == ""


def test_directory_deleted_without_a_solution(sandbox):
    core._tempDirectory_ = sandbox
    core.disposeSolution()
    assert not os.path.exists(sandbox)


@pytest.mark.parametrize("kind", ["none", "empty", "plain file", "missing", "false"])
def test_nothing_to_delete(tmp_path, capsys, kind):
    plain = touch(tmp_path / "plain.txt")
    core._tempDirectory_ = {"none": None, "empty": "", "plain file": plain,
                            "missing": str(tmp_path / "gone"), "false": False}[kind]
    core.disposeSolution()
    assert os.path.isfile(plain)
    assert capsys.readouterr().out == ""


def test_deletion_failure_is_printed_and_swallowed(sandbox, monkeypatch, capsys):
    error = PermissionError(13, "The file is used by another process", "loads.thf")
    shutil = FailingShutil(error)
    monkeypatch.setattr(core, "shutil", shutil)
    core._Solution_ = solution = FakeSolution()
    core._tempDirectory_ = sandbox

    assert core.disposeSolution() is None

    assert shutil.paths == [sandbox]
    assert solution.disposals == 1 and core._Solution_ is None
    assert capsys.readouterr().out == "Impossible to delete temp directory : " + str(error) + "\n"


def test_failure_message_is_printed_as_two_arguments(sandbox, monkeypatch):
    error = OSError("locked")
    monkeypatch.setattr(core, "shutil", FailingShutil(error))
    printed = []
    core.print = lambda *args: printed.append(args)  # the fixtures remove it afterwards
    core._tempDirectory_ = sandbox
    core.disposeSolution()
    assert printed == [("Impossible to delete temp directory :", error)]


def test_error_of_the_directory_truth_test_is_caught(capsys):
    class Unreadable:
        def __bool__(self):
            raise ValueError("no truth value")

    core._tempDirectory_ = Unreadable()
    core.disposeSolution()
    assert capsys.readouterr().out == "Impossible to delete temp directory : no truth value\n"


def test_interrupt_during_deletion_is_not_caught(sandbox, monkeypatch):
    monkeypatch.setattr(core, "shutil", FailingShutil(KeyboardInterrupt()))
    core._tempDirectory_ = sandbox
    with pytest.raises(KeyboardInterrupt):
        core.disposeSolution()


def test_dispose_failure_propagates_before_the_directory(sandbox, capsys):
    core._Solution_ = solution = FakeSolution(error=RuntimeError("dispose failed"))
    core._tempDirectory_ = sandbox
    with pytest.raises(RuntimeError, match="dispose failed"):
        core.disposeSolution()
    assert core._Solution_ is solution
    assert os.path.isdir(sandbox)


def test_host_solution_is_disposed(ready, tmp_path):
    from solving_support import fre_file, host_model, model_file

    path = model_file(tmp_path / "work")
    fre_file(host_model(path), str(tmp_path / "work" / "pipe.fre"))
    solution = core.solvePipingModel(host_model(path), path, "Norvex", str(tmp_path / "work"))
    assert solution.MaxDisplacement > 0

    core.disposeSolution()

    assert host.names()[-1] == "Solution.Dispose"
    assert solution.IsDisposed
    with pytest.raises(Exception, match="disposed"):
        solution.MaxDisplacement


def test_arguments_are_refused():
    with pytest.raises(TypeError):
        core.disposeSolution(None)
