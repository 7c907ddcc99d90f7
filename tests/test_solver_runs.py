"""The two solver runs, called directly on the test's thread or on a thread
of the test's own."""

import os
import sys
import threading
import types

import pytest
import System

from solving_support import Recorder, fre_file, host_model, model_file, solvers_loaded, touch  # noqa: F401
from support import core, host

WORKERS = {"Norvex": "_NorvexSolve", "Dodiz": "_DodizSolve"}


@pytest.fixture
def work(solvers_loaded, tmp_path):
    """A piping model in a working directory with a readable .fre file."""
    directory = str(tmp_path / "work")
    path = model_file(directory, "pipe.tarnel")
    model = host_model(path)
    fre_file(model, os.path.join(directory, "pipe.fre"))
    host.clear_journal()
    return model, path, directory


@pytest.fixture
def fre_writer(monkeypatch):
    writer = Recorder()
    monkeypatch.setattr(core, "writeFreFile", writer)
    return writer


def run(solver, model, path, directory):
    return getattr(core, WORKERS[solver])(model, path, directory)


def disposed(solver):
    return solver + "Solver.Dispose" in host.names()


# --- input files --------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "model_name, present, chosen, written",
    [
        ("Beam.tarnel", ["Beam.fre", "conception.fre"], "Beam.fre", False),
        ("Beam.tarnel", ["conception.fre"], "conception.fre", False),
        ("Beam.tarnel", ["other.fre"], "conception.fre", True),
        ("a.b.tarnel", ["a.b.fre", "a.fre"], "a.b.fre", False),
        (".tarnel", [".tarnel.fre"], ".tarnel.fre", False),
    ],
)
def test_norvex_input_file_choice(solvers_loaded, tmp_path, fre_writer, model_name, present, chosen, written):
    directory = str(tmp_path / "work")
    path = model_file(directory, model_name)
    model = host_model(path)
    for name in present:
        touch(os.path.join(directory, name))
    host.clear_journal()

    assert core._NorvexSolve(model, path, directory) is None

    frefile = host.calls("NorvexSolver")[0][2]
    assert frefile == os.path.join(directory, chosen)
    assert fre_writer.calls == ([(model, path)] if written else [])


def test_solver_arguments_and_first_thf_file(work, monkeypatch, installation):
    model, path, directory = work
    thf = touch(os.path.join(directory, "loads.thf"))
    lookup = Recorder(result=thf)
    monkeypatch.setattr(core, "find_first_file", lookup)

    core._NorvexSolve(tarnel=model, tarnelFilename=path, directory=directory)
    core._DodizSolve(model, path, directory)

    assert lookup.calls == [(directory, ".thf")] * 2
    assert host.calls("NorvexSolver") == [(installation.norvex_path, model, os.path.join(directory, "pipe.fre"), thf)]
    assert host.calls("DodizSolver") == [(installation.dodiz_path, model, path, thf, False)]
    assert host.calls("NorvexSolver.IgnoreWarnings") == [(True,)]
    assert host.calls("DodizSolver.IgnoreWarnings") == [(True,)]
    assert host.calls("DodizSolver.BuildAnalysisModel") == [(False,)]


@pytest.mark.parametrize("solver", ["Norvex", "Dodiz"])
def test_no_thf_file_gives_empty_string(work, solver):
    run(solver, *work)
    assert host.calls(solver + "Solver")[0][3] == ""


def test_dodiz_neither_looks_for_nor_writes_fre_file(solvers_loaded, tmp_path, fre_writer):
    directory = str(tmp_path / "work")
    path = model_file(directory)
    core._DodizSolve(host_model(path), path, directory)
    assert fre_writer.calls == []
    assert os.listdir(directory) == ["pipe.tarnel"]
    assert core._Solution_.SolverName == "Dodiz"


# --- outcomes -------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "solver, answers, solved, disposes, not_called",
    [
        ("Norvex", {}, True, False, []),
        ("Norvex", {"NorvexSolver.GetAnalysisModel": None}, False, True, []),
        ("Norvex", {"NorvexSolver.Run": 3}, False, True, ["NorvexSolver.GetAnalysisModel"]),
        ("Norvex", {"NorvexSolver.Run": -1}, False, True, ["NorvexSolver.GetAnalysisModel"]),
        ("Dodiz", {}, True, False, []),
        ("Dodiz", {"DodizSolver.BuildAnalysisModel": 0}, True, False, []),
        ("Dodiz", {"DodizSolver.BuildAnalysisModel": -1}, False, True, ["DodizSolver.Run"]),
        ("Dodiz", {"DodizSolver.Run": 1}, False, True, []),
    ],
)
def test_outcomes(work, solver, answers, solved, disposes, not_called):
    for name, value in answers.items():
        host.answer(name, value)
    core._Solution_ = "earlier"

    assert run(solver, *work) is None

    if solved:
        ((owner, handed),) = host.calls("Solution")
        assert owner is None and type(handed).__name__ == solver + "Solver"
        assert core._Solution_.SolverName == solver
    else:
        assert core._Solution_ is None
        assert host.calls("Solution") == []
    assert disposed(solver) is disposes
    for name in not_called:
        assert name not in host.names()


@pytest.mark.parametrize(
    "solver, failing",
    [
        ("Norvex", "NorvexSolver"),
        ("Norvex", "NorvexSolver.Run"),
        ("Norvex", "NorvexSolver.GetAnalysisModel"),
        ("Norvex", "Solution"),
        ("Dodiz", "clr.AddReference"),
        pytest.param("Dodiz", "Thread.CurrentUICulture",
                     marks=pytest.mark.sim_only("the real bridge's base library cannot be made to fail")),
        ("Dodiz", "DodizSolver.BuildAnalysisModel"),
        ("Dodiz", "DodizSolver.Run"),
        ("Dodiz", "Solution"),
    ],
)
def test_error_in_the_run_releases_com_and_is_raised_unchanged(work, solver, failing):
    host.fail(failing, System.InvalidOperationException("host failure"))
    core._Solution_ = "earlier"

    with pytest.raises(System.InvalidOperationException) as raised:
        run(solver, *work)

    assert type(raised.value) is System.InvalidOperationException and raised.value.Message == "host failure"
    assert core._Solution_ is None
    assert not disposed(solver)
    assert host.names()[-1] == "pythoncom.CoUninitialize"
    assert host.com_balance() == {host.current_thread(): 0}


@pytest.mark.parametrize("solver", ["Norvex", "Dodiz"])
def test_com_pair_surrounds_the_run_on_the_worker_thread(work, solver):
    worker = []

    def target():
        worker.append(host.current_thread())
        run(solver, *work)

    thread = threading.Thread(target=target)
    thread.start()
    thread.join()

    journal = host.journal
    assert journal[0].name == "pythoncom.CoInitialize"
    assert journal[-1].name == "pythoncom.CoUninitialize"
    assert {call.thread for call in journal} == set(worker) != {host.current_thread()}
    assert host.com_balance() == {worker[0]: 0}
    assert core._Solution_.SolverName == solver


@pytest.mark.parametrize("solver", ["Norvex", "Dodiz"])
def test_release_failure_replaces_the_error_of_the_run(work, solver, monkeypatch):
    # As in a `finally` block: the run's error is the one being handled while COM is released.
    host.fail(solver + "Solver.Run", System.InvalidOperationException("run"))
    handled = []
    real_pythoncom = core.pythoncom

    def release():
        handled.append(sys.exc_info()[1])
        real_pythoncom.CoUninitialize()
        raise RuntimeError("release")

    monkeypatch.setattr(core, "pythoncom", types.SimpleNamespace(CoInitialize=real_pythoncom.CoInitialize,
                                                                 CoUninitialize=release))
    with pytest.raises(RuntimeError, match="release") as raised:
        run(solver, *work)
    run_error = raised.value.__context__
    assert isinstance(run_error, System.InvalidOperationException) and run_error.Message == "run"
    assert handled == [run_error]
    assert sys.exc_info() == (None, None, None)


@pytest.mark.parametrize("solver", ["Norvex", "Dodiz"])
def test_release_failure_after_success_keeps_the_solution(work, solver):
    host.fail("pythoncom.CoUninitialize", RuntimeError("release"))
    with pytest.raises(RuntimeError, match="release"):
        run(solver, *work)
    assert core._Solution_.SolverName == solver


@pytest.mark.parametrize("solver", ["Norvex", "Dodiz"])
def test_initialisation_failure_skips_the_release(work, solver):
    core._Solution_ = "earlier"
    host.fail("pythoncom.CoInitialize", RuntimeError("no apartment"))
    with pytest.raises(RuntimeError, match="no apartment"):
        run(solver, *work)
    assert host.names() == ["pythoncom.CoInitialize"]
    assert core._Solution_ is None


@pytest.mark.parametrize("solver, writes", [("Norvex", 1), ("Dodiz", 0)])
def test_missing_directory(solvers_loaded, tmp_path, fre_writer, solver, writes):
    path = model_file(tmp_path / "work")
    missing = str(tmp_path / "missing")
    with pytest.raises(FileNotFoundError):
        run(solver, host_model(path), path, missing)
    assert len(fre_writer.calls) == writes
    assert host.names()[-1] == "pythoncom.CoUninitialize"
    assert core._Solution_ is None


def test_norvex_writes_missing_fre_file_beside_the_model(solvers_loaded, tmp_path, monkeypatch):
    directory = str(tmp_path / "work")
    path = model_file(directory)
    model = host_model(path)
    # The written file is what the solver then reads.
    writer = Recorder(effect=lambda tarnel, name: fre_file(tarnel, os.path.join(directory, "conception.fre")))
    monkeypatch.setattr(core, "writeFreFile", writer)

    core._NorvexSolve(model, path, directory)

    assert writer.calls == [(model, path)]
    assert core._Solution_.InputFile == os.path.abspath(os.path.join(directory, "conception.fre"))


# --- the Dodiz thread's culture -------------------------------------------------------------------

def run_dodiz_on_a_thread(work, culture_name):
    from System.Globalization import CultureInfo

    core._CultureInfo_ = culture = CultureInfo(culture_name)
    thread = threading.Thread(target=core._DodizSolve, args=work)
    thread.start()
    thread.join()
    return culture


def test_dodiz_sets_its_own_thread_culture(work):
    from System.Threading import Thread

    # A new thread starts in fr-FR, whose numbers the solver cannot read: it solves in the culture set.
    run_dodiz_on_a_thread(work, "en-GB")
    assert host.calls("clr.AddReference") == [("mscorlib",)]
    assert Thread.CurrentThread.CurrentCulture.Name == "en-US"  # the test's thread, as setup left it
    assert core._Solution_.SolverName == "Dodiz"


@pytest.mark.sim_only("the real bridge records no calls of the .NET base library")
def test_dodiz_culture_assignments_on_the_worker_thread(work):
    culture = run_dodiz_on_a_thread(work, "en-GB")
    worker = {call.thread for call in host.journal if call.name == "DodizSolver"}
    names = host.names()
    order = [names.index(name) for name in
             ("clr.AddReference", "Thread.CurrentCulture", "Thread.CurrentUICulture", "DodizSolver")]
    assert order == sorted(order)
    assert host.calls("Thread.CurrentCulture") == [(culture,)]
    assert host.calls("Thread.CurrentUICulture") == [(culture,)]
    assert {call.thread for call in host.journal if call.name.startswith("Thread.")} == worker


def test_dodiz_culture_is_the_module_global_read_at_the_call(work):
    # A culture the solver cannot read numbers in: the analysis model is not built.
    run_dodiz_on_a_thread(work, "de-DE")
    assert core._Solution_ is None
    assert disposed("Dodiz")
    assert "DodizSolver.Run" not in host.names()
