"""The one-call solve: checks, sandbox, loading and hand-over to the dispatch."""

import filecmp
import os
import re
import types

import pytest

from solving_support import (  # noqa: F401
    IGNORE_SET_DAEMON, EarlierSolution, Recorder, fre_file, host_model, model_file, solvers_loaded, touch)
from support import FailingShutil, core, host, refused_by_guard

pytestmark = IGNORE_SET_DAEMON

UUID_NAME = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


def files(directory):
    return sorted(os.listdir(directory))


@pytest.fixture
def model_dir(solvers_loaded, tmp_path):
    directory = tmp_path / "models"
    directory.mkdir()
    return str(directory)


@pytest.fixture
def pipe(model_dir):
    return model_file(model_dir, "Pipe.tarnel")


@pytest.fixture
def dispatch(monkeypatch):
    """Both dispatch functions replaced; each leaves its own marker in _Solution_."""
    markers = types.SimpleNamespace(piping=EarlierSolution(), structure=EarlierSolution())

    def leave(marker):
        def effect(*args):
            core._Solution_ = marker
            return "not what solve returns"
        return effect

    markers.solvePipingModel = Recorder(effect=leave(markers.piping))
    markers.solveStructureModel = Recorder(effect=leave(markers.structure))
    monkeypatch.setattr(core, "solvePipingModel", markers.solvePipingModel)
    monkeypatch.setattr(core, "solveStructureModel", markers.solveStructureModel)
    return markers


# --- checks before anything is done ---------------------------------------------------------------

def test_guard(tmp_path):
    core._Solution_ = earlier = EarlierSolution()
    with refused_by_guard():
        core.solve(str(tmp_path), "Norvex", True)
    assert not earlier.disposed


def test_missing_file_keeps_the_previous_result(model_dir, system_temp, capsys):
    core._Solution_ = earlier = EarlierSolution()
    core._tempDirectory_ = previous = os.path.join(system_temp, "previous")
    os.makedirs(previous)

    assert core.solve(os.path.join(model_dir, "nothing.tarnel"), "Norvex", True) is None

    assert capsys.readouterr().out == "Invalid filename\n"
    assert core._Solution_ is earlier and not earlier.disposed
    assert os.path.isdir(previous)
    assert files(system_temp) == ["previous"]


def test_previous_result_disposed_first_through_the_module_function(pipe, monkeypatch, dispatch):
    events = []
    monkeypatch.setattr(core, "disposeSolution", Recorder(effect=lambda: events.append("dispose")))
    monkeypatch.setattr(core, "find_first_file", Recorder(effect=lambda *args: events.append(args) or ""))
    core.solve(pipe, "Norvex", False)
    assert events == ["dispose", (os.path.dirname(pipe), ".thf")]


# --- what lands in the sandbox ---------------------------------------------------------------------

@pytest.mark.parametrize(
    "beside, copied",
    [
        (["Pipe.fre", "conception.fre", "loads.thf", "notes.txt", "other.tarnel"], ["Pipe.fre", "loads.thf"]),
        (["conception.fre", "notes.txt"], ["conception.fre"]),
        (["Pipe.FRE.bak", "Pipe.thf.old"], []),
    ],
)
def test_sandbox_contents(pipe, model_dir, system_temp, beside, copied):
    for name in beside:
        touch(os.path.join(model_dir, name), name)
    before = files(model_dir)

    solution = core.solve(pipe, "Dodiz", True)

    sandbox = core._tempDirectory_
    assert os.path.dirname(sandbox) == system_temp
    assert UUID_NAME.match(os.path.basename(sandbox))
    assert files(sandbox) == sorted(["Pipe.tarnel"] + copied)
    for name in files(sandbox):
        assert filecmp.cmp(os.path.join(sandbox, name), os.path.join(model_dir, name), shallow=False)
    assert files(model_dir) == before
    assert solution is core._Solution_ and solution.SolverName == "Dodiz"
    assert host.calls("DodizSolver")[0][2] == os.path.join(sandbox, "Pipe.tarnel")


def test_only_the_first_thf_file_is_copied(pipe, model_dir):
    for name in ("b.thf", "a.THF", "c.thf"):
        touch(os.path.join(model_dir, name))
    first = core.find_first_file(model_dir, ".thf")
    core.solve(pipe, "Dodiz", True)
    assert files(core._tempDirectory_) == sorted(["Pipe.tarnel", os.path.basename(first)])


def test_norvex_writes_its_fre_file_in_the_sandbox(pipe, model_dir):
    solution = core.solve(pipe, "Norvex", True)
    sandbox = core._tempDirectory_
    assert files(sandbox) == ["Pipe.tarnel", "conception.fre"]
    assert files(model_dir) == ["Pipe.tarnel"]
    assert solution.InputFile == os.path.abspath(os.path.join(sandbox, "conception.fre"))


def test_sandbox_name_from_module_tempfile_and_uuid(pipe, tmp_path, monkeypatch, dispatch):
    root = str(tmp_path / "elsewhere")
    monkeypatch.setattr(core, "tempfile", types.SimpleNamespace(gettempdir=lambda: root))
    monkeypatch.setattr(core, "uuid", types.SimpleNamespace(uuid4=lambda: "fixed-name"))
    core.solve(pipe, "Norvex", True)
    sandbox = os.path.join(root, "fixed-name")
    assert core._tempDirectory_ == sandbox
    assert dispatch.solvePipingModel.calls[0][1:] == (os.path.join(sandbox, "Pipe.tarnel"), "Norvex", sandbox)


def test_two_sandbox_solves_in_a_row(pipe, system_temp):
    first = core.solve(pipe, "Norvex", True)
    first_sandbox = core._tempDirectory_
    second = core.solve(pipe, "Norvex", True)

    assert first.IsDisposed and not second.IsDisposed
    assert core._tempDirectory_ != first_sandbox
    assert files(system_temp) == [os.path.basename(core._tempDirectory_)]

    core.disposeSolution()
    assert files(system_temp) == []


# --- the sandbox flag ---------------------------------------------------------------------------------

@pytest.mark.parametrize("flag, sandboxed", [
    (True, True), (1, True), ("no", True), ([0], True),
    (False, False), (0, False), (None, False), ("", False), ([], False),
])
def test_sandbox_flag_truth(pipe, model_dir, system_temp, dispatch, flag, sandboxed):
    core._tempDirectory_ = "previous"
    result = core.solve(pipe, "Norvex", flag)

    (tarnel, tarnelFilename, solvername, directory), = dispatch.solvePipingModel.calls
    assert solvername == "Norvex"
    assert result is dispatch.piping
    if sandboxed:
        assert directory == core._tempDirectory_ and os.path.dirname(directory) == system_temp
        assert tarnelFilename == os.path.join(directory, "Pipe.tarnel")
    else:
        assert (tarnelFilename, directory) == (pipe, model_dir)
        assert core._tempDirectory_ == "previous"
        assert files(system_temp) == []


def test_in_place_solve_writes_beside_the_model(pipe, model_dir):
    solution = core.solve(filename=pipe, solvername="Norvex", sandbox=False)
    assert files(model_dir) == ["Pipe.tarnel", "conception.fre"]
    assert solution.InputFile == os.path.abspath(os.path.join(model_dir, "conception.fre"))
    assert core._tempDirectory_ is None


# --- dispatch by model kind ----------------------------------------------------------------------------

def test_structure_model_ignores_the_solver_name(model_dir):
    beam = model_file(model_dir, "beam.tarnel", kind="Kestrand")
    solution = core.solve(beam, "Norvex", False)
    assert solution.SolverName == "Dodiz"
    assert host.calls("NorvexSolver") == []


def test_dispatch_arguments_and_result(model_dir, dispatch):
    pipe = model_file(model_dir, "pipe.tarnel")
    beam = model_file(model_dir, "beam.tarnel", kind="Kestrand")

    assert core.solve(pipe, "whatever", False) is dispatch.piping
    assert core.solve(beam, "whatever", False) is dispatch.structure

    (tarnel, *rest), = dispatch.solvePipingModel.calls
    assert rest == [pipe, "whatever", model_dir] and tarnel.FileName == os.path.abspath(pipe)
    (tarnel, *rest), = dispatch.solveStructureModel.calls
    assert rest == [beam, model_dir] and tarnel.FileName == os.path.abspath(beam)


def test_unknown_solver_name_gives_none(pipe, capsys):
    assert core.solve(pipe, "norvex", False) is None
    assert capsys.readouterr().out == "Invalid solver name. use 'Dodiz' or 'Norvex'.\n"


def test_model_of_neither_kind(model_dir, capsys, dispatch):
    other = model_file(model_dir, "other.tarnel", code="Other code")
    assert core.solve(other, "Norvex", True) is None
    assert capsys.readouterr().out == ""
    assert dispatch.solvePipingModel.calls == dispatch.solveStructureModel.calls == []
    assert files(core._tempDirectory_) == ["other.tarnel"]


def test_model_that_cannot_be_loaded(pipe, monkeypatch, capsys, dispatch):
    core._Solution_ = earlier = EarlierSolution()
    loader = Recorder(result=None)
    monkeypatch.setattr(core, "loadTarnel", loader)

    assert core.solve(pipe, "Norvex", True) is None

    assert capsys.readouterr().out == "Invalid tarnel\n"
    assert loader.calls == [(os.path.join(core._tempDirectory_, "Pipe.tarnel"),)]
    assert earlier.disposed and core._Solution_ is None
    assert os.path.isdir(core._tempDirectory_)
    assert dispatch.solvePipingModel.calls == []


def test_damaged_model_file(model_dir, capsys):
    damaged = touch(os.path.join(model_dir, "damaged.tarnel"), "not a model")
    assert core.solve(damaged, "Norvex", False) is None
    assert capsys.readouterr().out == "Invalid tarnel\n"


def test_failed_run_gives_none(pipe):
    host.answer("NorvexSolver.Run", 2)
    assert core.solve(pipe, "Norvex", True) is None
    assert core._Solution_ is None


# --- errors raised to the caller -----------------------------------------------------------------------

def failing(error):
    def effect(*args):
        raise error
    return effect


def break_listing(monkeypatch, tmp_path):
    monkeypatch.setattr(core, "find_first_file", Recorder(effect=failing(PermissionError("listing"))))


def break_sandbox(monkeypatch, tmp_path):
    blocker = touch(tmp_path / "blocker")
    monkeypatch.setattr(core, "tempfile", types.SimpleNamespace(gettempdir=lambda: blocker))


def break_copy(monkeypatch, tmp_path):
    monkeypatch.setattr(core, "shutil", FailingShutil(OSError("copy"), "copy"))


def break_core_assembly(monkeypatch, tmp_path):
    model = host_model(model_file(tmp_path / "loaded"))
    monkeypatch.setattr(core, "loadTarnel", Recorder(result=model))
    monkeypatch.setattr(core, "load_dll", Recorder(effect=failing(FileNotFoundError("DLL missing"))))


def break_dispatch(monkeypatch, tmp_path):
    core._validOlvaris_ = False


@pytest.mark.parametrize("breaker, error", [
    (break_listing, PermissionError),
    (break_sandbox, OSError),
    (break_copy, OSError),
    (break_core_assembly, FileNotFoundError),
    (break_dispatch, OSError),
])
def test_errors_reach_the_caller_after_disposal(pipe, tmp_path, monkeypatch, breaker, error):
    core._Solution_ = earlier = EarlierSolution()
    breaker(monkeypatch, tmp_path)
    with pytest.raises(error):
        core.solve(pipe, "Norvex", True)
    assert earlier.disposed


# --- a model given by its bare file name -------------------------------------------------------------

@pytest.mark.parametrize("solvername", ["Norvex", "Dodiz"])
def test_bare_file_name_solved_in_the_working_directory(pipe, model_dir, monkeypatch, solvername):
    touch(os.path.join(model_dir, "loads.thf"))
    monkeypatch.chdir(model_dir)

    solution = core.solve("Pipe.tarnel", solvername, False)

    assert solution.SolverName == solvername
    assert core._tempDirectory_ is None
    solver_call = host.calls(solvername + "Solver")[0]
    assert os.path.abspath(solver_call[3]) == os.path.join(os.path.abspath(model_dir), "loads.thf")
    if solvername == "Norvex":
        assert os.path.abspath(solver_call[2]) == os.path.abspath(os.path.join(model_dir, "conception.fre"))
        assert os.path.isfile(os.path.join(model_dir, "conception.fre"))


def test_bare_file_name_in_place_directory_is_the_current_one(pipe, model_dir, monkeypatch, dispatch):
    monkeypatch.chdir(model_dir)
    lookup = Recorder(result="")
    monkeypatch.setattr(core, "find_first_file", lookup)
    core.solve("Pipe.tarnel", "Norvex", False)
    assert lookup.calls == [(os.curdir, ".thf")]
    assert dispatch.solvePipingModel.calls[0][1:] == ("Pipe.tarnel", "Norvex", os.curdir)


def test_bare_file_name_in_a_sandbox(pipe, model_dir, monkeypatch):
    touch(os.path.join(model_dir, "loads.thf"))
    touch(os.path.join(model_dir, "Pipe.fre"))
    fre_file(host_model(pipe), os.path.join(model_dir, "Pipe.fre"))
    monkeypatch.chdir(model_dir)

    solution = core.solve("Pipe.tarnel", "Norvex", True)

    sandbox = core._tempDirectory_
    assert files(sandbox) == ["Pipe.fre", "Pipe.tarnel", "loads.thf"]
    assert solution.InputFile == os.path.abspath(os.path.join(sandbox, "Pipe.fre"))
    assert files(model_dir) == ["Pipe.fre", "Pipe.tarnel", "loads.thf"]
