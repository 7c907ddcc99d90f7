"""The simulated application: models and their files, the fre writer, custom commands, solvers
and solutions."""

import importlib.machinery
import importlib.util
import json
import os
import threading

import pytest

import brennic_sim
from brennic_sim import dotnet
from sim_fixtures import host, referenced, site  # noqa: F401 (fixtures)

pytestmark = pytest.mark.sim_only("tests of the simulated host itself")

FRE_DEFAULTS = dict(a2=None, maxLength=20, rotationOption=1, a5=False, writeImperial=False,
                    inlineRestraints=True, inlineDLCS=False, inlineINDI=True, a10=False, a11=None, a12=None)


@pytest.fixture
def ns(referenced):
    """The host types, imported from their namespaces as the module does."""
    import Brennic.Dodiz.Core as dodiz
    import Brennic.Norvex.Core as norvex
    import Brennic.Olvaris.Core as core
    import Brennic.SDK as sdk

    class Namespaces:
        pass

    found = Namespaces()
    for module in (sdk, core, norvex, dodiz):
        for name in dir(module):
            if not name.startswith("_"):
                setattr(found, name, getattr(module, name))
    return found


def piping_model(ns, nodes=0, layers=("0",)):
    model = ns.Model(ns.BrennicModule.Olvaris)
    for name in layers:
        model.Layers.Add(ns.Layer(name))
    if nodes:
        controller = ns.CommandController()
        controller.SetApplication(ns.BrennicApplication())
        controller.model = model
        for _ in range(nodes):
            controller.AddCommand(ns.CustomCommand(model, "AddNode"))
    return model


def write_fre(model, path, **changes):
    arguments = dict(FRE_DEFAULTS, **changes)
    model.WriteFreFile(path, *arguments.values())


# -- models and tarnel files --------------------------------------------------------------------------

@pytest.mark.parametrize("kind, code", [("Olvaris", "PipingCode"), ("Kestrand", "StructureCode")])
def test_model_round_trips_kind_layers_and_content(ns, tmp_path, kind, code):
    model = ns.Model(ns.BrennicModule[kind])
    model.Layers.Add(ns.Layer("0"))
    model.Layers.Add(ns.Layer("Supports"))
    path = str(tmp_path / "pipe.tarnel")
    model.SaveToFile(path)

    loaded = ns.Model()
    assert loaded.CalculationCode is None and loaded.Kind is None
    loaded.LoadFromFile(path)
    assert loaded.Kind is ns.BrennicModule[kind]
    assert [layer.Name for layer in loaded.Layers] == ["0", "Supports"] and loaded.Layers.Count == 2
    assert type(loaded.CalculationCode).__name__ == code
    assert isinstance(loaded.CalculationCode, ns.PipingCode) == (kind == "Olvaris")
    assert isinstance(loaded.CalculationCode, ns.StructureCode) == (kind == "Kestrand")
    assert loaded.FileName == os.path.abspath(path)


def test_model_of_neither_kind_from_a_file_that_says_so(ns, tmp_path):
    path = str(tmp_path / "odd.tarnel")
    brennic_sim.write_tarnel_file(path, kind=None, code="CableCode", nodes=(10, 20))
    model = ns.Model()
    model.LoadFromFile(path)
    code = model.CalculationCode
    assert code.Name == "CableCode" and not isinstance(code, (ns.PipingCode, ns.StructureCode))
    assert model.Nodes == (10, 20)
    assert brennic_sim.host.names() == ["Model", "Model.LoadFromFile", "Model.CalculationCode"]


@pytest.mark.parametrize("kind", [0, "Olvaris", None, "module enum"])
def test_model_rejects_a_kind_that_is_not_the_hosts(ns, kind):
    if kind == "module enum":
        import enum
        kind = enum.Enum("BrennicModule", [("All", -1), ("Olvaris", 0), ("Kestrand", 1)]).Olvaris
    # As the bridge does: no overload takes it, and the host never sees the call.
    with pytest.raises(TypeError, match=r"No method matches given arguments for Model\.\.ctor"):
        ns.Model(kind)
    assert brennic_sim.host.names() == []


@pytest.mark.parametrize("content", [
    b"not json at all",
    b"\xff\xfe\x00binary",
    b"[]",
    json.dumps({"Format": "OTHER", "Version": 1, "Kind": "Olvaris", "CalculationCode": None,
                "Layers": [], "Nodes": []}).encode(),
    json.dumps({"Format": "BRENNIC-SIM-TARNEL", "Version": 2, "Kind": "Olvaris", "CalculationCode": None,
                "Layers": [], "Nodes": []}).encode(),
    json.dumps({"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Hydraulic", "CalculationCode": None,
                "Layers": [], "Nodes": []}).encode(),
    json.dumps({"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Olvaris", "CalculationCode": None,
                "Layers": [], "Nodes": ["10"]}).encode(),
    json.dumps({"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Olvaris", "CalculationCode": None,
                "Layers": "0", "Nodes": []}).encode(),
])
def test_load_rejects_a_damaged_file_and_keeps_the_model(ns, tmp_path, content):
    path = tmp_path / "damaged.tarnel"
    path.write_bytes(content)
    model = piping_model(ns)
    with pytest.raises(dotnet.InvalidDataException):
        model.LoadFromFile(str(path))
    assert model.Kind is ns.BrennicModule.Olvaris and model.Layers.Count == 1


def test_load_and_save_report_missing_paths(ns, tmp_path):
    with pytest.raises(dotnet.FileNotFoundException):
        ns.Model().LoadFromFile(str(tmp_path / "missing.tarnel"))
    with pytest.raises(dotnet.DirectoryNotFoundException):
        piping_model(ns).SaveToFile(str(tmp_path / "no" / "such" / "dir.tarnel"))


# -- fre files ------------------------------------------------------------------------------------------

@pytest.mark.parametrize("changes, expected", [
    ({}, {"FIELD": "20", "ROTATION": "DEGREES", "UNITS": "METRIC", "RESTRAINTS": "INLINE", "DLCS": "SEPARATE",
          "INDI": "INLINE"}),
    ({"rotationOption": 0, "writeImperial": True, "inlineRestraints": False, "inlineDLCS": True, "maxLength": 3},
     {"FIELD": "3", "ROTATION": "RADIANS", "UNITS": "IMPERIAL", "RESTRAINTS": "SEPARATE", "DLCS": "INLINE",
      "INDI": "INLINE"}),
    ({"rotationOption": 2, "inlineINDI": False},
     {"FIELD": "20", "ROTATION": "MILLIRADIANS", "UNITS": "METRIC", "RESTRAINTS": "INLINE", "DLCS": "SEPARATE",
      "INDI": "SEPARATE"}),
])
def test_fre_file_reflects_arguments_and_model(ns, tmp_path, changes, expected):
    model = piping_model(ns, nodes=2, layers=("0", "Supports"))
    path = str(tmp_path / "conception.fre")
    with open(path, "w") as stream:
        stream.write("an older file\n")
    write_fre(model, path, **changes)
    fre = brennic_sim.read_fre_file(path)
    assert fre.options == expected
    assert (fre.kind, fre.code, fre.nodes) == ("Olvaris", "PipingCode", [10, 20])
    assert fre.layers == [name[:int(expected["FIELD"])] for name in ("0", "Supports")]


@pytest.mark.parametrize("changes, error", [
    ({"maxLength": "20"}, TypeError),
    ({"maxLength": 20.0}, TypeError),
    ({"rotationOption": 1.0}, TypeError),
    ({"maxLength": 2 ** 31}, TypeError),
    ({"writeImperial": 1}, TypeError),
    ({"inlineDLCS": None}, TypeError),
    ({"maxLength": 0}, dotnet.ArgumentException),
    ({"rotationOption": 3}, dotnet.ArgumentException),
])
def test_fre_writer_rejects_bad_arguments(ns, tmp_path, changes, error):
    path = tmp_path / "conception.fre"
    with pytest.raises(error):
        write_fre(piping_model(ns), str(path), **changes)
    assert not path.exists()


def extension_module_file():
    """The scripting module's file: a real shared library, but not the solver library."""
    folder = importlib.util.find_spec("brennic_computer").submodule_search_locations[0]
    return next(os.path.join(folder, "brennic_core" + suffix) for suffix in importlib.machinery.EXTENSION_SUFFIXES
                if os.path.isfile(os.path.join(folder, "brennic_core" + suffix)))


def test_fre_writer_needs_the_initialised_library(site, tmp_path):
    import clr
    clr.AddReference(site.files["Brennic.SDK.dll"])
    clr.AddReference(site.files["Brennic.Olvaris.Core.dll"])
    from Brennic.Olvaris.Core import Model, NorvexLibrary
    with pytest.raises(dotnet.InvalidOperationException):
        write_fre(Model(), str(tmp_path / "a.fre"))
    with pytest.raises(dotnet.FileNotFoundException):
        NorvexLibrary.Initialize(str(tmp_path / "Brennic.Norvex.lib"))
    for not_the_library in (site.files["Brennic.SDK.dll"], extension_module_file()):
        with pytest.raises(dotnet.BadImageFormatException):
            NorvexLibrary.Initialize(not_the_library)
    NorvexLibrary.Initialize(site.files["Brennic.Norvex.lib"])
    write_fre(Model(), str(tmp_path / "a.fre"))
    assert brennic_sim.read_fre_file(str(tmp_path / "a.fre")).layers == []


# -- custom commands ------------------------------------------------------------------------------------

def controller_for(ns, model):
    controller = ns.CommandController()
    controller.SetApplication(ns.BrennicApplication())
    controller.model = model
    return controller


def test_controller_runs_a_command_on_its_current_model(ns):
    first, second = piping_model(ns), piping_model(ns)
    controller = controller_for(ns, first)
    command = ns.CustomCommand(first, "AddLayer")
    controller.model = second
    controller.AddCommand(command)
    assert first.Layers.Count == 1 and [layer.Name for layer in second.Layers] == ["0", "Layer 1"]
    assert command.ExecutionCount == 1


@pytest.mark.parametrize("save, reload, on_disk, in_memory", [
    (True, True, (10, 20, 30), (10, 20, 30)),
    (False, False, (5, 7), (10, 20, 30)),
    (False, True, (5, 7), (5, 7)),
])
def test_command_saves_and_reloads_the_model_file_as_asked(ns, tmp_path, save, reload, on_disk, in_memory):
    path = str(tmp_path / "pipe.tarnel")
    brennic_sim.write_tarnel_file(path, nodes=(5, 7))
    model = ns.Model()
    model.LoadFromFile(path)
    controller = controller_for(ns, model)
    for name in ("RenumberNodes", "AddNode"):
        command = ns.CustomCommand(model, name)
        command.NeedToSaveModelAfterCommand = save
        command.NeedToReloadModelAfterCommand = reload
        controller.AddCommand(command)
    assert brennic_sim.read_tarnel_file(path).nodes == on_disk
    assert model.Nodes == in_memory


def test_command_errors(ns):
    model = piping_model(ns)
    with pytest.raises(dotnet.ArgumentException):
        ns.CustomCommand(model, "addlayer")
    command = ns.CustomCommand(model, "AddLayer")
    assert command.NeedToSaveModelAfterCommand is True and command.NeedToReloadModelAfterCommand is True
    with pytest.raises(TypeError):
        command.NeedToSaveModelAfterCommand = 0
    bare = ns.CommandController()
    bare.model = model
    with pytest.raises(dotnet.InvalidOperationException):
        bare.AddCommand(command)            # no application
    with pytest.raises(dotnet.InvalidOperationException):
        controller_for(ns, None).AddCommand(command)
    assert model.Layers.Count == 1


# -- solvers and solutions ------------------------------------------------------------------------------

@pytest.fixture
def com(host):
    import pythoncom
    pythoncom.CoInitialize()
    yield
    pythoncom.CoUninitialize()


def norvex_case(ns, tmp_path, nodes=2):
    model = piping_model(ns, nodes=nodes)
    fre = str(tmp_path / "conception.fre")
    write_fre(model, fre)
    return model, fre


def test_norvex_run_gives_a_solution_with_results(ns, tmp_path, com):
    model, fre = norvex_case(ns, tmp_path)
    solver = ns.NorvexSolver(brennic_sim.host.installation.norvex_path, model, fre, "")
    solver.IgnoreWarnings = True
    assert solver.GetAnalysisModel() is None
    assert solver.Run() == 0
    assert solver.GetAnalysisModel().NodeCount == 2
    solution = ns.Solution(None, solver)
    assert (solution.SolverName, solution.NodeCount, solution.LayerCount) == ("Norvex", 2, 1)
    assert solution.MaxDisplacement == 1.75 and 0 < solution.MaxStressRatio < 1
    assert solution.InputFile == os.path.abspath(fre) and not solution.IsDisposed
    solution.Dispose()
    solution.Dispose()
    assert solution.IsDisposed and solver.IsDisposed
    with pytest.raises(dotnet.ObjectDisposedException):
        solution.MaxDisplacement
    with pytest.raises(dotnet.ObjectDisposedException):
        solver.Run()


@pytest.mark.parametrize("case, code", [
    ("no solver path", 2), ("solver file missing", 2), ("fre missing", 3), ("fre foreign", 4),
    ("thf missing", 5), ("warnings not ignored", 1),
])
def test_norvex_run_failures(ns, tmp_path, com, case, code):
    model, fre = norvex_case(ns, tmp_path, nodes=0 if case == "warnings not ignored" else 1)
    solver_path, thf = brennic_sim.host.installation.norvex_path, ""
    if case == "no solver path":
        solver_path = None
    elif case == "solver file missing":
        os.remove(solver_path)
    elif case == "fre missing":
        os.remove(fre)
    elif case == "fre foreign":
        with open(fre, "w") as stream:
            stream.write("* some other program's input\nEND\n")
    elif case == "thf missing":
        thf = str(tmp_path / "loads.thf")
    solver = ns.NorvexSolver(solver_path, model, fre, thf)
    solver.IgnoreWarnings = case != "warnings not ignored"
    assert solver.Run() == code
    assert solver.GetAnalysisModel() is None


def dodiz_case(ns, tmp_path, nodes=3):
    model = piping_model(ns, nodes=nodes)
    path = str(tmp_path / "frame.tarnel")
    model.SaveToFile(path)
    return model, path


def set_thread_culture(ns_name):
    from System.Globalization import CultureInfo
    from System.Threading import Thread
    Thread.CurrentThread.CurrentCulture = CultureInfo(ns_name)


def test_dodiz_build_and_run_give_a_solution(ns, tmp_path, com):
    set_thread_culture("en-US")
    model, path = dodiz_case(ns, tmp_path)
    thf = tmp_path / "loads.thf"
    thf.write_text("loads\n")
    solver = ns.DodizSolver(brennic_sim.host.installation.dodiz_path, model, path, str(thf), False)
    solver.IgnoreWarnings = True
    assert solver.BuildAnalysisModel(False) == 4     # three nodes and one layer
    assert solver.Run() == 0
    solution = ns.Solution(None, solver)
    assert (solution.SolverName, solution.NodeCount, solution.InputFile) == ("Dodiz", 3, os.path.abspath(path))


@pytest.mark.parametrize("case, built", [
    ("no solver path", -1), ("tarnel missing", -2), ("tarnel damaged", -2), ("french thread", -3),
    ("thf missing", -5),
])
def test_dodiz_build_failures_leave_nothing_to_run(ns, tmp_path, com, case, built):
    set_thread_culture("fr-FR" if case == "french thread" else "en-GB")
    model, path = dodiz_case(ns, tmp_path)
    solver_path, thf = brennic_sim.host.installation.dodiz_path, ""
    if case == "no solver path":
        solver_path = ""
    elif case == "tarnel missing":
        os.remove(path)
    elif case == "tarnel damaged":
        with open(path, "w") as stream:
            stream.write("{")
    elif case == "thf missing":
        thf = str(tmp_path / "none.thf")
    solver = ns.DodizSolver(solver_path, model, path, thf, False)
    solver.IgnoreWarnings = True
    assert solver.BuildAnalysisModel(False) == built
    assert solver.Run() == 3


def test_solvers_need_com_on_the_calling_thread(ns, tmp_path, com):
    model, fre = norvex_case(ns, tmp_path)
    solver = ns.NorvexSolver(brennic_sim.host.installation.norvex_path, model, fre, "")
    solver.IgnoreWarnings = True
    errors = []

    def run_without_com():
        try:
            solver.Run()
        except dotnet.InvalidOperationException as exc:
            errors.append(exc)

    worker = threading.Thread(target=run_without_com)
    worker.start()
    worker.join()
    assert len(errors) == 1
    assert solver.Run() == 0


@pytest.mark.parametrize("arguments, error", [
    (lambda model: (1, model, "a.fre", ""), TypeError),
    (lambda model: ("norvex.exe", "model", "a.fre", ""), TypeError),
    (lambda model: ("norvex.exe", model, None, ""), dotnet.ArgumentNullException),
])
def test_solver_constructor_rejects_wrong_types(ns, arguments, error):
    with pytest.raises(error):
        ns.NorvexSolver(*arguments(piping_model(ns)))


@pytest.mark.parametrize("configure, outcome", [
    (lambda host: host.answer("NorvexSolver.Run", 7), "run 7"),
    (lambda host: host.answer("NorvexSolver.GetAnalysisModel", None), "no analysis"),
    (lambda host: host.fail("NorvexSolver.Run", dotnet.InvalidOperationException), "raises"),
    (lambda host: host.fail("NorvexSolver", dotnet.ArgumentException), "raises"),
    (lambda host: host.fail("NorvexSolver.IgnoreWarnings", dotnet.ArgumentException), "raises"),
])
def test_norvex_members_can_be_configured_to_fail(ns, tmp_path, com, configure, outcome):
    model, fre = norvex_case(ns, tmp_path)
    configure(brennic_sim.host)
    try:
        solver = ns.NorvexSolver(brennic_sim.host.installation.norvex_path, model, fre, "")
        solver.IgnoreWarnings = True
        code = solver.Run()
        observed = "run %d" % code if code else ("no analysis" if solver.GetAnalysisModel() is None else "ok")
    except dotnet.Exception:
        observed = "raises"
    assert observed == outcome


@pytest.mark.parametrize("configure, built, ran", [
    (lambda host: host.answer("DodizSolver.BuildAnalysisModel", -1), -1, 0),
    (lambda host: host.answer("DodizSolver.Run", 2), 4, 2),
])
def test_dodiz_answers_can_be_configured(ns, tmp_path, com, configure, built, ran):
    set_thread_culture("en-US")
    model, path = dodiz_case(ns, tmp_path)
    configure(brennic_sim.host)
    solver = ns.DodizSolver(brennic_sim.host.installation.dodiz_path, model, path, "", False)
    assert (solver.BuildAnalysisModel(False), solver.Run()) == (built, ran)


def test_solution_for_a_success_that_was_only_configured_reads_the_model(ns, tmp_path, com):
    brennic_sim.host.answer("NorvexSolver.Run", 0)
    model = piping_model(ns, nodes=4)
    solver = ns.NorvexSolver(None, model, str(tmp_path / "none.fre"), "")
    assert solver.Run() == 0
    solution = ns.Solution(None, solver)
    assert (solution.SolverName, solution.NodeCount, solution.InputFile) == ("Norvex", 4, None)
    solver.Dispose()
    with pytest.raises(dotnet.ObjectDisposedException):
        ns.Solution(None, solver)
    with pytest.raises(TypeError):
        ns.Solution(None, model)
