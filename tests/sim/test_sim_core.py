"""The simulated host's frame: activation, assembly references, namespaces, journal and
configured answers and delays, System types, COM counters, settings and installation layout."""

import importlib
import importlib.util
import json
import os
import re
import subprocess
import sys
import threading

import pytest

import brennic_sim
from brennic_sim import dotnet, members
from sim_fixtures import host, referenced, site  # noqa: F401 (fixtures)

pytestmark = pytest.mark.sim_only("tests of the simulated host itself")


def run_in_thread(function):
    result = {}

    def target():
        try:
            result["value"] = function()
        except BaseException as exc:  # handed back to the test's thread
            result["error"] = exc

    worker = threading.Thread(target=target)
    worker.start()
    worker.join()
    if "error" in result:
        raise result["error"]
    return result.get("value"), worker.ident


# -- activation ---------------------------------------------------------------------------------

def test_activate_installs_stand_ins_and_deactivate_removes_them(host):
    assert brennic_sim.activate() is host is brennic_sim.host
    import clr
    import pythoncom
    from System.IO import FileNotFoundException
    from System.Windows import Point
    assert clr is brennic_sim.clr and pythoncom is brennic_sim.pythoncom
    assert issubclass(FileNotFoundException, Exception) and Point is brennic_sim.system.Point
    brennic_sim.deactivate()
    try:
        assert not brennic_sim.is_active()
        for name in ("clr", "pythoncom", "System", "System.IO"):
            assert name not in sys.modules
        with pytest.raises(ModuleNotFoundError):
            importlib.import_module("clr")
    finally:
        brennic_sim.activate()
    assert brennic_sim.is_active()


def run_python(source, *arguments):
    """`source` in a fresh interpreter, which finds what this one does; returns its standard output."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", source] + [str(argument) for argument in arguments],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


ACTIVATED_SCRIPT = r"""
import sys
import brennic_sim

def state():
    return brennic_sim.is_active(), sorted(name for name in ("clr", "pythoncom", "System") if name in sys.modules)

print(state())
with brennic_sim.activated() as host:
    import clr
    import Brennic.Olvaris                          # the namespace finder is in place
    print(host is brennic_sim.host, state())
print(state(), "Brennic" in sys.modules)
brennic_sim.activate()
with brennic_sim.activated():
    pass
print(state())                                      # an outer activation stays
brennic_sim.deactivate()
brennic_sim.activate_com()
with brennic_sim.activated():
    print(state())
print(state())                                      # pythoncom, active before the block, stays
try:
    with brennic_sim.activated():
        raise KeyError("inside")
except KeyError:
    print(state())
"""


def test_activated_deactivates_only_what_it_activated():
    assert run_python(ACTIVATED_SCRIPT).splitlines() == [
        "(False, [])",
        "True (True, ['System', 'clr', 'pythoncom'])",
        "(False, []) False",
        "(True, ['System', 'clr', 'pythoncom'])",
        "(True, ['System', 'clr', 'pythoncom'])",
        "(False, ['pythoncom'])",
        "(False, ['pythoncom'])",
    ]


# Every module of brennic_sim imported and the simulated application used throughout, while the scripting
# module cannot be imported at all.
INDEPENDENCE_SCRIPT = r"""
import importlib, importlib.util, os, pkgutil, sys
sys.modules["brennic_computer"] = None      # any import of it, or of one of its modules, raises ImportError
import brennic_sim
for module in pkgutil.walk_packages(brennic_sim.__path__, "brennic_sim."):
    if importlib.util.find_spec(module.name).origin.endswith(".py"):    # not the native library
        importlib.import_module(module.name)

root = sys.argv[1]
with brennic_sim.activated() as host:
    site = host.install(os.path.join(root, "site"))
    import clr, pythoncom
    for name in brennic_sim.ASSEMBLY_FILES:
        clr.AddReference(site.files[name])
    from Brennic.Olvaris.Core import CommandController, CustomCommand, Layer, Model, NorvexLibrary, Solution
    from Brennic.Norvex.Core import NorvexSolver
    from Brennic.Olvaris.Project import ProjectViewModel
    from Brennic.SDK import BrennicApplication, BrennicModule
    from System.Windows import Point
    NorvexLibrary.Initialize(site.files["Brennic.Norvex.lib"])
    application = BrennicApplication()
    assert application.GetSettingsController().GetSettingValue("NORVEX", "SOLVER PATH") == site.norvex_path
    model = Model(BrennicModule.Olvaris)
    model.Layers.Add(Layer("0"))
    controller = CommandController()
    controller.SetApplication(application)
    controller.model = model
    for _ in range(2):
        controller.AddCommand(CustomCommand(model, "AddNode"))
    path = os.path.join(root, "pipe.tarnel")
    model.SaveToFile(path)
    fre = os.path.join(root, "pipe.fre")
    model.WriteFreFile(fre, None, 20, 1, False, False, True, False, True, False, None, None)
    pythoncom.CoInitialize()
    solver = NorvexSolver(site.norvex_path, model, fre, "")
    solver.IgnoreWarnings = True
    assert solver.Run() == 0
    solution = Solution(None, solver)
    assert solution.NodeCount == 2
    solution.Dispose()
    pythoncom.CoUninitialize()
    project = ProjectViewModel(application)
    project.CreateNewProject(site.projects_directory, Point(0, 0), "", "S1", BrennicModule.Olvaris)
    host.fail("Model.SaveToFile", PermissionError, times=1)
    try:
        model.SaveToFile(path)
    except PermissionError:
        pass
    assert host.read_tarnel_file(path).nodes and host.com_balance()
    assert set(host.names()) <= host.members()
print(sorted(name for name in sys.modules if name.startswith("brennic_computer")))
"""


def test_the_simulator_uses_nothing_of_the_scripting_module(tmp_path):
    assert run_python(INDEPENDENCE_SCRIPT, tmp_path).splitlines() == ["['brennic_computer']"]


@pytest.mark.parametrize("name", ["clr", "pythoncom"])
@pytest.mark.parametrize("how", ["on sys.path", "already imported"])
def test_activate_refuses_to_shadow_a_real_module(host, tmp_path, monkeypatch, name, how):
    brennic_sim.deactivate()
    try:
        if how == "on sys.path":
            (tmp_path / (name + ".py")).write_text("REAL = True\n")
            monkeypatch.syspath_prepend(str(tmp_path))
            importlib.invalidate_caches()
        else:
            monkeypatch.setitem(sys.modules, name, type(sys)(name))
        with pytest.raises(RuntimeError, match=name):
            brennic_sim.activate()
        assert sys.modules.get("clr") is not brennic_sim.clr
        assert "System" not in sys.modules
    finally:
        monkeypatch.undo()
        importlib.invalidate_caches()
        brennic_sim.activate()


def test_com_alone_beside_a_real_bridge_reports_to_its_recorder(host, tmp_path, monkeypatch):
    brennic_sim.deactivate()
    recorder = brennic_sim.Host()
    try:
        (tmp_path / "clr.py").write_text("REAL = True\n")    # a real bridge is installed
        monkeypatch.syspath_prepend(str(tmp_path))
        importlib.invalidate_caches()
        assert brennic_sim.activate_com(recorder) is recorder
        import pythoncom
        assert pythoncom is brennic_sim.pythoncom and "clr" not in sys.modules
        pythoncom.CoInitialize()
        assert recorder.names() == ["pythoncom.CoInitialize"] and host.names() == []
        assert pythoncom.com_initialised() and recorder.com_balance() == {threading.get_ident(): 1}
        brennic_sim.deactivate()
        assert "pythoncom" not in sys.modules
        (tmp_path / "pythoncom.py").write_text("REAL = True\n")
        importlib.invalidate_caches()
        with pytest.raises(RuntimeError, match="pythoncom"):
            brennic_sim.activate_com(recorder)
    finally:
        brennic_sim.deactivate()
        monkeypatch.undo()
        importlib.invalidate_caches()
        brennic_sim.activate()
    import pythoncom
    pythoncom.CoInitialize()
    assert host.names() == ["pythoncom.CoInitialize"]


# -- clr.AddReference and the namespaces ---------------------------------------------------------

def test_add_reference_accepts_the_base_library_by_name(host):
    import clr
    assembly = clr.AddReference("mscorlib")
    assert assembly.FullName == "mscorlib"
    assert host.calls("clr.AddReference") == [("mscorlib",)]


@pytest.mark.parametrize("make, error", [
    (lambda d: os.path.join(d, "missing.dll"), dotnet.FileNotFoundException),
    (lambda d: "System.Windows", dotnet.FileNotFoundException),
    (lambda d: d, dotnet.FileNotFoundException),
    (lambda d: _write(d, "plain.dll", b"just some text\n"), dotnet.BadImageFormatException),
    (lambda d: _write(d, "binary.dll", b"MZ\x90\x00\xff\xfe"), dotnet.BadImageFormatException),
    (lambda d: _write(d, "empty.dll", b""), dotnet.BadImageFormatException),
])
def test_add_reference_rejects_what_is_not_an_assembly(host, tmp_path, make, error):
    import clr
    with pytest.raises(error):
        clr.AddReference(make(str(tmp_path)))
    assert host.assemblies == {}


def _write(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as stream:
        stream.write(data)
    return path


def test_namespace_becomes_importable_only_after_its_assembly_is_referenced(site):
    import clr
    import Brennic.Olvaris  # the parent packages are always there
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("Brennic.Olvaris.Core")
    clr.AddReference(site.files["Brennic.SDK.dll"])
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("Brennic.Olvaris.Core")

    clr.AddReference(site.files["Brennic.Olvaris.Core.dll"])
    from Brennic.Olvaris.Core import Model, PipingCode
    assert Model is brennic_sim.core.Model and PipingCode is brennic_sim.core.PipingCode
    assert brennic_sim.host.assemblies["Brennic.Olvaris.Core"] == site.files["Brennic.Olvaris.Core.dll"]

    brennic_sim.host.reset()
    assert not [name for name in sys.modules if name.startswith("Brennic.")]
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("Brennic.Olvaris.Core")


def test_each_namespace_offers_its_own_types(referenced):
    sdk = importlib.import_module("Brennic.SDK")
    norvex = importlib.import_module("Brennic.Norvex.Core")
    dodiz = importlib.import_module("Brennic.Dodiz.Core")
    assert sdk.BrennicModule.Olvaris.name == "Olvaris" and not hasattr(sdk.BrennicModule, "All")
    assert hasattr(norvex, "NorvexSolver") and not hasattr(norvex, "DodizSolver")
    assert hasattr(dodiz, "DodizSolver") and not hasattr(dodiz, "NorvexSolver")
    inspector_present = importlib.util.find_spec("brennic_sim.inspector") is not None
    assert hasattr(sdk, "BrennicClassInspector") == inspector_present


def test_assembly_file_records_name_classes_and_settings_paths(site):
    sdk = brennic_sim.assemblies.read_assembly_file(site.files["Brennic.SDK.dll"])
    core = brennic_sim.assemblies.read_assembly_file(site.files["Brennic.Olvaris.Core.dll"])
    helper = brennic_sim.assemblies.read_assembly_file(site.files["Brennic.Helper.dll"])
    assert (sdk.name, sdk.namespace) == ("Brennic.SDK", "Brennic.SDK")
    assert sdk.properties == {"SettingsPath": site.settings_path, "DataSourcesPath": site.data_sources_path}
    assert "Model" in core.classes and "PipingCode" in core.classes
    assert helper.namespace is None and helper.classes == ()


# -- journal, failures and answers ----------------------------------------------------------------

def test_journal_records_name_arguments_and_thread(host):
    from System.Windows import Point
    Point(1, 2.5)
    _, worker = run_in_thread(lambda: Point(3, 4))
    assert host.journal == [brennic_sim.Call("Point", (1, 2.5), threading.get_ident()),
                            brennic_sim.Call("Point", (3, 4), worker)]
    assert host.names() == ["Point", "Point"] and host.calls("Point") == [(1, 2.5), (3, 4)]
    host.clear_journal()
    assert host.journal == []
    host.recording = False
    host.fail("Point", RuntimeError, times=1)
    with pytest.raises(RuntimeError):
        Point(5, 6)
    Point(7, 8)
    assert host.journal == []


@pytest.mark.parametrize("configured", [dotnet.InvalidOperationException, dotnet.InvalidOperationException("boom")])
def test_configured_failure_is_raised_and_still_recorded(host, configured):
    import pythoncom
    host.fail("pythoncom.CoInitialize", configured)
    with pytest.raises(dotnet.InvalidOperationException) as caught:
        pythoncom.CoInitialize()
    if isinstance(configured, BaseException):
        assert caught.value is configured
    else:
        assert "pythoncom.CoInitialize" in str(caught.value)
    assert host.names() == ["pythoncom.CoInitialize"]
    assert host.com_balance() == {}      # the failed call counted nothing


def test_failures_and_answers_count_down(host):
    import pythoncom
    host.fail("pythoncom.CoInitialize", RuntimeError, times=2)
    host.answer("pythoncom.CoUninitialize", None, times=1)
    host.answer("pythoncom.CoUninitialize", "first", times=1)
    for _ in range(2):
        with pytest.raises(RuntimeError):
            pythoncom.CoInitialize()
    assert pythoncom.CoInitialize() is None
    assert pythoncom.CoUninitialize() == "first"
    assert pythoncom.CoUninitialize() is None


def test_delay_holds_the_call_until_it_passes_or_the_host_is_reset(host):
    import pythoncom
    host.delay("pythoncom.CoInitialize", 0)          # no wait at all
    pythoncom.CoInitialize()
    host.delay("pythoncom.CoInitialize", 600, times=1)
    held = threading.Thread(target=pythoncom.CoInitialize)
    held.start()
    while host.names().count("pythoncom.CoInitialize") < 2:
        held.join(0.01)
    assert held.is_alive()                            # recorded, not answered yet
    assert host.com_balance() == {threading.get_ident(): 1}
    host.reset()
    held.join(60)
    assert not held.is_alive()
    host.delay("pythoncom.CoInitialize", 0.001, times=1)
    pythoncom.CoInitialize()                          # the one delayed use spent, then none
    pythoncom.CoInitialize()
    assert host.com_balance()[threading.get_ident()] == 2


@pytest.mark.parametrize("seconds, times", [(-1, None), (True, None), ("1", None), (float("nan"), None), (1, 0)])
def test_delay_rejects_bad_configuration(host, seconds, times):
    with pytest.raises(ValueError):
        host.delay("Point", seconds, times)


def test_reset_forgets_configuration_and_state(site):
    import clr
    import pythoncom
    host = brennic_sim.host
    clr.AddReference(site.files["Brennic.SDK.dll"])
    clr.AddReference(site.files["Brennic.Olvaris.Core.dll"])
    from Brennic.Olvaris.Core import NorvexLibrary
    NorvexLibrary.Initialize(site.files["Brennic.Norvex.lib"])
    host.fail("Point", RuntimeError)
    host.answer("clr.AddReference", "answered")
    host.settings[("NORVEX", "SOLVER PATH")] = "x"
    pythoncom.CoInitialize()
    host.recording = False
    host.reset()
    assert (host.journal, host.settings, host.assemblies, host.libraries, host.com_balance(), host.installation) \
        == ([], {}, {}, {}, {}, None)
    assert host.recording is True and not NorvexLibrary.IsInitialized()
    from System.Windows import Point
    Point(0, 0)
    assert clr.AddReference("mscorlib").FullName == "mscorlib"


@pytest.mark.parametrize("exc, times, error", [
    ("boom", None, TypeError), (int, None, TypeError), (RuntimeError, 0, ValueError), (RuntimeError, True, ValueError),
])
def test_fail_rejects_bad_configuration(host, exc, times, error):
    with pytest.raises(error):
        host.fail("Point", exc, times)


@pytest.mark.parametrize("configure, name, message", [
    ("answer", "NorvexSolver.Runn", "no member 'NorvexSolver.Runn' that takes an answer; did you mean "
                                    "'NorvexSolver.Run'"),
    ("fail", "Modle.SaveToFile", "no member 'Modle.SaveToFile'; did you mean 'Model.SaveToFile'"),
    ("fail", "NorvexSolver.BuildAnalysisModel", "'DodizSolver.BuildAnalysisModel'"),
    ("answer", "Layer", "Layer returns no configurable result, so an answer would never be used; make it raise "
                        "with fail('Layer', ...) instead"),
    ("answer", "Solution.NodeCount", "did you mean"),       # read without a host call: nothing to configure
    ("fail", "Nothing", "members are named like 'Model.SaveToFile'"),
    ("delay", "NorvexSolver.Rn", "did you mean 'NorvexSolver.Run'"),
])
def test_names_the_host_has_no_member_for_are_refused(host, configure, name, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        getattr(host, configure)(name, RuntimeError)
    host.fail("Layer", RuntimeError)        # a constructor, a property and a metaclass member are members
    host.fail("CommandController.model", RuntimeError)
    host.answer("Thread.CurrentThread", None)


class Recorded:
    """Members recording their calls in the ways the simulator's code may: whatever the journal is
    called there, in the member's own code or in a helper it calls."""

    def __init__(self):
        journal = brennic_sim.host
        journal.enter("Recorded")

    def ThroughHelper(self):
        return self._record("Recorded.ThroughHelper")

    @property
    def Plain(self):
        return Recorded

    def _record(self, name):
        recorder = brennic_sim.host
        recorder.enter(name)
        return recorder.result(name, None)


def test_members_are_found_whatever_the_journal_is_called():
    recorded, answered = members._recorded_and_answered(dict(members._class_members(Recorded)))
    assert recorded == {"Recorded", "Recorded.ThroughHelper"} and answered == {"Recorded.ThroughHelper"}


def test_a_call_of_a_name_the_member_table_lacks_is_refused(host):
    with pytest.raises(RuntimeError, match="'Recorded', which its member table lacks"):
        Recorded()
    assert host.journal == []


def test_members_are_those_the_code_records():
    assert {"Model", "Model.SaveToFile", "NorvexSolver.Dispose", "Thread.CurrentThread", "clr.AddReference",
            "pythoncom.CoInitialize", "ProjectViewModel.GetStudy"} <= brennic_sim.host.members()
    assert "Layer" not in brennic_sim.host.answerable_members() and "Model.FileName" not in brennic_sim.host.members()
    assert brennic_sim.host.answerable_members() <= brennic_sim.host.members()


# -- System types, threads and COM -----------------------------------------------------------------

def test_each_thread_has_its_own_cultures_starting_french(host):
    from System.Globalization import CultureInfo
    from System.Threading import Thread
    english = CultureInfo("en-US")
    Thread.CurrentThread.CurrentCulture = english
    Thread.CurrentThread.CurrentUICulture = english
    assert Thread.CurrentThread.CurrentCulture.Name == "en-US"

    def cultures():
        thread = Thread.CurrentThread
        return thread.CurrentCulture.Name, thread.CurrentUICulture.Name

    assert run_in_thread(cultures)[0] == ("fr-FR", "fr-FR")
    assert run_in_thread(cultures)[0] == ("fr-FR", "fr-FR")   # a later thread does not inherit
    assert host.calls("Thread.CurrentCulture") == [(english,)]
    assert host.calls("Thread.CurrentUICulture") == [(english,)]
    host.reset()
    assert Thread.CurrentThread.CurrentCulture.Name == "fr-FR"


@pytest.mark.parametrize("value, error", [(None, dotnet.ArgumentException), ("en-US", TypeError)])
def test_culture_setter_rejects_what_is_not_a_culture(host, value, error):
    from System.Threading import Thread
    with pytest.raises(error):
        Thread.CurrentThread.CurrentCulture = value
    assert Thread.CurrentThread.CurrentCulture.Name == "fr-FR"


@pytest.mark.parametrize("name, error", [("en US", dotnet.CultureNotFoundException), (7, TypeError)])
def test_culture_rejects_bad_names(host, name, error):
    from System.Globalization import CultureInfo
    with pytest.raises(error):
        CultureInfo(name)
    assert CultureInfo("").Name == ""


def test_point_holds_floats_and_rejects_non_numbers(host):
    from System.Windows import Point
    point = Point(810, 340)
    assert (point.X, point.Y) == (810.0, 340.0) and isinstance(point.X, float)
    for bad in ("1", None, True):
        with pytest.raises(TypeError):
            Point(bad, 0)


def test_com_counters_are_kept_per_thread(host):
    import pythoncom

    def init_twice_release_once():
        pythoncom.CoInitialize()
        pythoncom.CoInitialize()
        pythoncom.CoUninitialize()

    _, worker = run_in_thread(init_twice_release_once)
    pythoncom.CoInitialize()
    pythoncom.CoUninitialize()
    assert host.com_balance() == {worker: 1, threading.get_ident(): 0}
    assert [call.thread for call in host.journal][:3] == [worker] * 3


# -- settings and installation ------------------------------------------------------------------------

def settings_controller():
    from Brennic.SDK import BrennicApplication
    return BrennicApplication().GetSettingsController()


def test_settings_controller_reads_the_installation_settings(referenced):
    controller = settings_controller()
    expected = {("NORVEX", "MAX FIELD LENGTH"): "20", ("NORVEX", "ROTATION UNITS"): "Degrees",
                ("NORVEX", "GENERATE RESTRAINTS INLINE"): "1", ("NORVEX", "GENERATE DLCS INLINE"): "0",
                ("NORVEX", "GENERATE INDI INLINE"): "1", ("OLVARIS", "USE IMPERIAL NOTATION"): "0",
                ("NORVEX", "SOLVER PATH"): referenced.norvex_path,
                ("DODIZ", "WINDOWS SOLVER PATH"): referenced.dodiz_path,
                ("NORVEX", "USE IMPERIAL NOTATION"): None, ("Norvex", "MAX FIELD LENGTH"): None}
    assert {key: controller.GetSettingValue(*key) for key in expected} == expected


def test_settings_controller_prefers_host_settings_and_rereads_the_file(referenced):
    controller = settings_controller()
    brennic_sim.host.settings[("NORVEX", "MAX FIELD LENGTH")] = 1.5
    with open(referenced.settings_path, encoding="utf-8") as stream:
        document = json.load(stream)
    brennic_sim.installation.merge_settings(document, {("NORVEX", "ROTATION UNITS"): "Milliradians"})
    brennic_sim.installation.write_json(referenced.settings_path, document)
    assert controller.GetSettingValue("NORVEX", "MAX FIELD LENGTH") == 1.5
    assert controller.GetSettingValue("NORVEX", "ROTATION UNITS") == "Milliradians"


def test_settings_controller_can_be_answered_absent(referenced):
    from Brennic.SDK import BrennicApplication
    brennic_sim.host.answer("BrennicApplication.GetSettingsController", None)
    assert BrennicApplication().GetSettingsController() is None


def test_installation_layout(site):
    assert site.directory == os.path.join(site.root, "Brennic", "Olvaris 2026.1")
    assert site.extensions == os.path.join(site.directory, "Extensions")
    assert site.settings_path == os.path.join(site.root, "ProgramData", "Brennic", "Olvaris", "Settings",
                                              "Olvaris.settings")
    for path in (site.extensions, site.data_directory, site.projects_directory):
        assert os.path.isdir(path)
    for path in (site.settings_path, site.data_sources_path, site.dodiz_path, site.norvex_path):
        assert os.path.isfile(path)
    assert sorted(site.files) == sorted(brennic_sim.ASSEMBLY_FILES + ("Brennic.Norvex.lib",))
    assert all(os.path.dirname(path) == site.extensions for path in site.files.values())
    with open(site.data_sources_path, "rb") as stream:
        data = stream.read()
    assert not data.startswith(b"\xef\xbb\xbf")
    assert json.loads(data.decode("utf-8")) == {"CurrentDatasDirectory": site.data_directory,
                                                "CurrentProjectsDirectory": site.projects_directory, "Version": 1}
    assert brennic_sim.host.installation is site


def test_installation_options(host, tmp_path):
    site = brennic_sim.install(
        str(tmp_path), dodiz=False, norvex_lib=False, bom=True,
        assemblies=["Brennic.SDK.dll", "Brennic.Helper.dll"], in_installation_folder=["Brennic.Helper.dll"],
        settings={("NORVEX", "MAX FIELD LENGTH"): "12", ("NORVEX", "GENERATE DLCS INLINE"): None,
                  ("KESTRAND", "UNITS"): "SI"})
    assert site.dodiz_path == "" and not os.path.exists(os.path.join(tmp_path, "Solvers", "dodiz.exe"))
    assert site.files == {"Brennic.SDK.dll": os.path.join(site.extensions, "Brennic.SDK.dll"),
                          "Brennic.Helper.dll": os.path.join(site.directory, "Brennic.Helper.dll")}
    with open(site.settings_path, "rb") as stream:
        assert stream.read(3) == b"\xef\xbb\xbf"
    document = brennic_sim.installation.read_settings(site.settings_path)
    find = brennic_sim.installation.find_setting
    assert find(document, "DODIZ", "WINDOWS SOLVER PATH") == ""
    assert find(document, "NORVEX", "MAX FIELD LENGTH") == "12"
    assert find(document, "NORVEX", "GENERATE DLCS INLINE") is None
    assert find(document, "KESTRAND", "UNITS") == "SI"


def test_installation_without_extensions_folder_writes_only_installation_folder_files(host, tmp_path):
    site = brennic_sim.install(str(tmp_path), extensions=False,
                               in_installation_folder=["Brennic.SDK.dll", "Brennic.Norvex.lib"])
    assert not os.path.exists(site.extensions)
    assert sorted(site.files) == ["Brennic.Norvex.lib", "Brennic.SDK.dll"]
    assert all(os.path.dirname(path) == site.directory for path in site.files.values())


@pytest.mark.parametrize("options", [{"assemblies": ["Brennic.Missing.dll"]},
                                     {"in_installation_folder": ["brennic.sdk.dll"]}])
def test_installation_rejects_unknown_file_names(host, tmp_path, options):
    with pytest.raises(ValueError):
        brennic_sim.install(str(tmp_path), **options)


def test_install_leaves_the_scripting_module_alone(host, tmp_path, monkeypatch):
    # A stand-in for the scripting module, so the test does not depend on the built extension.
    package, core = type(sys)("brennic_computer"), type(sys)("brennic_computer.brennic_core")
    package.brennic_core = core
    monkeypatch.setitem(sys.modules, "brennic_computer", package)
    monkeypatch.setitem(sys.modules, "brennic_computer.brennic_core", core)
    brennic_sim.install(str(tmp_path))
    assert vars(core).keys() == {"__name__", "__doc__", "__package__", "__loader__", "__spec__"}
