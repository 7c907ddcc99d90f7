"""Start-up, the module's namespace, the calling convention and the guard."""

import os
import subprocess
import sys
import textwrap

import pytest

import brennic_computer as cc
from support import GUARD_MESSAGE, core, initial_globals, refused_by_guard

pytestmark = pytest.mark.sim_only("the module's start-up is checked in fresh interpreters with the simulated bridge")

PUBLISHED = [
    ("setup_brennic_computer", ["olvaris_installation_directory", "brennicModule"]),
    ("load_dll", ["dllname"]),
    ("load_dll_c", ["dllname"]),
    ("FindSolverPaths", ["settings"]),
    ("FindDataProjectPaths", ["dataSources"]),
    ("loadTarnel", ["tarnelFilename"]),
    ("saveTarnel", ["tarnel", "tarnelFilename"]),
    ("getTarnel", ["directory"]),
    ("createTarnel", ["module"]),
    ("createPipingTarnel", []),
    ("createStructureTarnel", []),
    ("solve", ["filename", "solvername", "sandbox"]),
    ("disposeSolution", []),
    ("solvePipingModel", ["tarnel", "tarnelFilename", "solvername", "directory"]),
    ("solveStructureModel", ["tarnel", "tarnelFilename", "directory"]),
    ("_NorvexSolve", ["tarnel", "tarnelFilename", "directory"]),
    ("_DodizSolve", ["tarnel", "tarnelFilename", "directory"]),
    ("find_first_file", ["directory", "ext"]),
    ("copyDirectoryToTemp", ["directory"]),
    ("inspectClass", ["instance", "indent"]),
    ("findNameSpaceAndAssembly", ["className"]),
    ("writeFreFile", ["tarnel", "tarnelFilename"]),
    ("createCommand", ["commandName", "tarnel"]),
    ("executeCommand", ["command"]),
    ("addProjectFolder", ["directory", "folderName"]),
    ("removeProjectFolder", ["folderDirectory"]),
    ("addProject", ["directory", "projectName", "studyName", "screenWidth", "screenheight", "module"]),
    ("addPipingProject", ["directory", "projectName", "studyName", "screenWidth", "screenheight"]),
    ("addStructureProject", ["directory", "projectName", "studyName", "screenWidth", "screenheight"]),
    ("removeProject", ["projectDirectory"]),
    ("addStudy", ["projectDirectory", "studyName", "screenWidth", "screenheight", "module"]),
    ("addPipingStudy", ["projectDirectory", "studyName", "screenWidth", "screenheight"]),
    ("addStructureStudy", ["projectDirectory", "studyName", "screenWidth", "screenheight"]),
    ("removeStudy", ["projectDirectory", "studyName"]),
    ("duplicateStudy", ["projectDirectory", "studyName", "copyStudyName"]),
]

PLAIN_GUARDED = [
    "load_dll", "load_dll_c", "loadTarnel", "saveTarnel", "getTarnel", "createPipingTarnel",
    "createStructureTarnel", "writeFreFile", "createCommand", "executeCommand", "solve",
    "addProjectFolder", "removeProjectFolder", "removeProject", "removeStudy", "duplicateStudy",
    "inspectClass", "findNameSpaceAndAssembly",
]
OLVARIS_GUARDED = ["solvePipingModel", "addPipingProject", "addPipingStudy"]
KESTRAND_GUARDED = ["solveStructureModel", "addStructureProject", "addStructureStudy"]
PARAMETERS = dict(PUBLISHED)


class Untouchable:
    """An argument that fails the test if the function looks at it."""

    def __getattr__(self, name):
        raise AssertionError(f"argument used: {name}")

    def __eq__(self, other):
        raise AssertionError("argument compared")

    __hash__ = object.__hash__

    def __fspath__(self):
        raise AssertionError("argument used as a path")

    def __bool__(self):
        raise AssertionError("argument tested")


def call_with_untouchables(name):
    return getattr(core, name)(*[Untouchable() for _ in PARAMETERS[name]])


def test_enum():
    assert [(m.name, m.value) for m in core.BrennicModule] == [("All", -1), ("Olvaris", 0), ("Kestrand", 1)]
    assert core.BrennicModule.__module__ == "brennic_computer.brennic_core"
    assert core.BrennicModule.__name__ == core.BrennicModule.__qualname__ == "BrennicModule"
    assert issubclass(core.BrennicModule, core.Enum)
    assert cc.BrennicModule is core.BrennicModule


def test_namespace_order_and_initial_values():
    names = list(vars(core))
    body = ["Enum", "os", "clr", "ctypes", "pythoncom", "json", "threading", "shutil", "tempfile", "uuid",
            "BrennicModule"] + list(initial_globals()) + [name for name, _ in PUBLISHED]
    assert [n for n in names if not n.startswith("__")] == body
    assert core.__doc__ is None
    assert core.__builtins__ is __import__("builtins")
    assert core.__name__ == "brennic_computer.brennic_core"
    assert sys.modules["brennic_computer.brennic_core"] is core
    assert core._settingsPath_ == "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
    assert core._dataSourcesPath_ == "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"


@pytest.mark.parametrize("name, parameters", PUBLISHED)
def test_function_attributes(name, parameters):
    function = getattr(core, name)
    assert function.__name__ == function.__qualname__ == name
    assert function.__module__ == "brennic_computer.brennic_core"
    first, empty, *rest = function.__doc__.split("\n")
    assert first == f"{name}({', '.join(parameters)})"
    assert empty == "" and rest and rest[0]
    assert getattr(cc, name) is function


def test_help_texts_quoted_exactly():
    assert core.load_dll_c.__doc__ == "load_dll_c(dllname)\n\nLoad a C++ DLL from name.\nFor internal use only."
    assert core._DodizSolve.__doc__.endswith("Fill the global variable _Solution_ ")
    assert core.setup_brennic_computer.__doc__.split("\n")[3:6] == [
        "Example : ",
        "",
        "   import brennic_computer as cc",
    ]
    assert '"C:\\Program Files\\Brennic\\Olvaris 20XX.Y"' in core.setup_brennic_computer.__doc__


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: core.load_dll(), "load_dll() takes exactly 1 positional argument (0 given)"),
        (lambda: core.load_dll("a", "b"), "load_dll() takes exactly 1 positional argument (2 given)"),
        (lambda: core.setup_brennic_computer("dir"),
         "setup_brennic_computer() takes exactly 2 positional arguments (1 given)"),
        (lambda: core.solve("f", solvername="Dodiz"), "solve() takes exactly 3 positional arguments (2 given)"),
        (lambda: core.solve("f", sandbox=True), "solve() takes exactly 3 positional arguments (1 given)"),
        (lambda: core.solve(1, 2, 3, 4, sandbox=5), "solve() takes exactly 3 positional arguments (4 given)"),
        (lambda: core.solve(sandbox=True), "solve() takes exactly 3 positional arguments (0 given)"),
        (lambda: core.load_dll("a", dllname="b"), "load_dll() got multiple values for keyword argument 'dllname'"),
        (lambda: core.load_dll(name="a"), "load_dll() got an unexpected keyword argument 'name'"),
        # Keywords are matched before unfilled parameters are reported.
        (lambda: core.solve("f", bogus=1), "solve() got an unexpected keyword argument 'bogus'"),
        (lambda: core.disposeSolution(1), "disposeSolution() takes no arguments (1 given)"),
        (lambda: core.disposeSolution(x=1), "disposeSolution() takes no keyword arguments"),
        (lambda: core.createPipingTarnel(1, x=1), "createPipingTarnel() takes no keyword arguments"),
        (lambda: core.createStructureTarnel(1, 2), "createStructureTarnel() takes no arguments (2 given)"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as error:
        call()
    assert str(error.value) == message


def test_keywords_in_any_mix(tmp_path):
    d = str(tmp_path)
    assert core.find_first_file(ext=".x", directory=d) == ""
    assert core.find_first_file(d, ext=".x") == ""
    assert core.FindDataProjectPaths(dataSources={"CurrentDatasDirectory": 1, "CurrentProjectsDirectory": 2}) == (1, 2)
    with pytest.raises(OSError):
        core.solve(filename="f", solvername="Dodiz", sandbox=True)  # a valid call, refused by the guard


@pytest.mark.parametrize("name", PLAIN_GUARDED + OLVARIS_GUARDED + KESTRAND_GUARDED)
def test_guard_before_setup(name):
    with refused_by_guard() as error:
        call_with_untouchables(name)
    assert type(error.value) is OSError


@pytest.mark.parametrize("name", ["createTarnel", "addStudy"])
def test_unguarded_functions_refused_by_their_first_load(name, loads):
    with refused_by_guard():
        getattr(core, name)(*[str(i) for i in PARAMETERS[name]])
    assert len(loads) == 1


@pytest.mark.parametrize("value", [None, 0, "", [], False])
def test_guard_uses_truth_value(value):
    core._validSetup_ = value
    with pytest.raises(OSError):
        core.getTarnel(".")


@pytest.mark.parametrize(
    "flag, refused, passing",
    [
        ("_validOlvaris_", OLVARIS_GUARDED, KESTRAND_GUARDED),
        ("_validKestrand_", KESTRAND_GUARDED, OLVARIS_GUARDED),
    ],
)
def test_module_flags(flag, refused, passing, monkeypatch):
    core._validSetup_ = core._validOlvaris_ = core._validKestrand_ = True
    setattr(core, flag, False)

    def stop(*args):
        raise LookupError("past the guard")

    monkeypatch.setattr(core, "load_dll", stop)
    for name in refused:
        with refused_by_guard():
            call_with_untouchables(name)
    for name in passing:
        try:
            getattr(core, name)(*[None] * len(PARAMETERS[name]))
        except OSError as error:
            assert error.args != (GUARD_MESSAGE,)
        except LookupError:
            pass


def test_guard_reads_flag_only_after_setup_flag():
    del core._validOlvaris_
    try:
        with pytest.raises(OSError):
            core.solvePipingModel(None, None, None, None)
        core._validSetup_ = True
        with pytest.raises(NameError):
            core.solvePipingModel(None, None, None, None)
    finally:
        core._validOlvaris_ = False


def test_unguarded_functions_run_before_setup(tmp_path):
    assert core.disposeSolution() is None
    assert core.find_first_file(str(tmp_path), ".x") == ""
    source = tmp_path / "source"
    source.mkdir()
    assert os.path.isdir(core.copyDirectoryToTemp(str(source)))


def test_package_forwards_state():
    assert cc._validSetup_ is False
    core._validSetup_ = True
    assert cc._validSetup_ is True
    cc._settingsPath_ = "elsewhere.settings"
    assert core._settingsPath_ == "elsewhere.settings"
    assert "_settingsPath_" not in vars(cc)
    with pytest.raises(AttributeError):
        cc._noSuchGlobal_


def run_python(code, tmp_path):
    """Runs `code` in a fresh interpreter with the test environment's paths."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([os.path.dirname(__file__)] + sys.path)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          env=env, cwd=str(tmp_path), timeout=120)


@pytest.mark.parametrize("missing", ["clr", "pythoncom"])
def test_import_without_bridge_fails_cleanly(tmp_path, missing):
    # The package imports; the module itself does not, and every use of it through the package raises
    # the missing module's ModuleNotFoundError.
    result = run_python(
        """
        import sys, warnings
        warnings.simplefilter("error")
        if %r == "pythoncom":
            import brennic_sim
            brennic_sim.activate()
            del sys.modules["pythoncom"]
        import brennic_computer as cc
        for attempt in range(2):
            try:
                import brennic_computer.brennic_core
            except ModuleNotFoundError as error:
                print("core", error.name)
        print(sorted(n for n in sys.modules if n.startswith("brennic_computer")))
        uses = [lambda: cc.setup_brennic_computer, lambda: cc.BrennicModule, lambda: cc._validSetup_,
                lambda: setattr(cc, "_settingsPath_", "x"), lambda: cc.brennic_core,
                lambda: exec("from brennic_computer import solve")]
        for use in uses:
            try:
                use()
            except ModuleNotFoundError as error:
                print(error.name, error.__cause__.name, "python -m brennic_computer check <installation>" in str(error))
        try:
            cc._noSuchGlobal_
        except AttributeError:
            print("AttributeError")
        """ % missing,
        tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "core " + missing, "core " + missing, "['brennic_computer']",
    ] + ["%s %s True" % (missing, missing)] * 6 + ["AttributeError"]


def test_reload_and_reimport_keep_state(tmp_path):
    result = run_python(
        """
        import importlib, sys, warnings
        warnings.simplefilter("error")
        import brennic_sim
        brennic_sim.activate()
        import brennic_computer.brennic_core as m
        from brennic_computer.testing import point_at
        site = brennic_sim.install(r"%s")
        point_at(site)
        assert m.setup_brennic_computer(site.directory, m.BrennicModule.Kestrand) is True
        app = m._Application_
        again = importlib.reload(m)
        assert again is m and m._validSetup_ is True and m._Application_ is app
        del sys.modules["brennic_computer.brennic_core"]
        fresh = importlib.import_module("brennic_computer.brennic_core")
        assert fresh is m and fresh._Application_ is app
        print("ok")
        """ % (tmp_path / "site"),
        tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[-1] == "ok"


def test_loaded_under_another_name(tmp_path):
    location = core.__file__
    result = run_python(
        """
        import importlib.util, sys
        import brennic_sim
        brennic_sim.activate()
        spec = importlib.util.spec_from_file_location("brennic_core", %r)
        m = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(m)
        print(m.__name__, sys.modules["brennic_computer.brennic_core"] is m, m.load_dll.__module__)
        """ % location,
        tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "brennic_core True brennic_computer.brennic_core"


@pytest.mark.skipif(hasattr(sys, "pypy_version_info"), reason="PyPy has no sub-interpreters")
def test_second_interpreter_refused(tmp_path):
    result = run_python(
        """
        import _xxsubinterpreters as interpreters
        import brennic_sim
        brennic_sim.activate()
        import brennic_computer
        interp = interpreters.create()
        try:
            interpreters.run_string(interp, "import sys, brennic_sim; brennic_sim.activate(); import brennic_computer")
        except Exception as error:
            print(error)
        """,
        tmp_path,
    )
    assert "Interpreter change detected - this module can only be loaded into one interpreter per process." in (
        result.stdout + result.stderr
    )
