"""The type stubs installed with the package agree with the module.

mypy's stubtest compares them with the imported module (the simulated host active); it cannot see
the parameters of the native functions, so these are compared with the help texts here, together
with what stubtest leaves out (docstrings, enumeration values, private globals). mypy then checks
typed scripts against the installed package. The mypy tests skip where mypy is not installed.
"""

import ast
import importlib.metadata
import os
import re
import subprocess
import sys
import textwrap
import types

import pytest

import brennic_computer
import brennic_sim
from support import core

pytestmark = pytest.mark.sim_only("host-independent: checked in the simulated host's run")

PACKAGE_DIR = os.path.dirname(brennic_computer.__file__)
CORE_STUB = os.path.join(PACKAGE_DIR, "brennic_core.pyi")
PACKAGE_STUB = os.path.join(PACKAGE_DIR, "__init__.pyi")
CHECKED_MODULES = ("brennic_computer", "brennic_computer.brennic_core", "brennic_computer.batch")

# Runs stubtest with the simulated host active, on the named modules only: the package's other
# submodules (its command line among them) have no stubs and must not be imported.
STUBTEST_RUNNER = textwrap.dedent("""\
    import sys
    import brennic_sim
    brennic_sim.activate()
    from mypy import stubtest
    build_stubs = stubtest.build_stubs
    stubtest.build_stubs = lambda modules, options, find_submodules=False: build_stubs(modules, options)
    sys.exit(stubtest.test_stubs(stubtest.parse_options(sys.argv[1:])))
""")


def parse_stub(path):
    with open(path, encoding="utf-8") as stream:
        return ast.parse(stream.read(), path)


def stub_functions(tree):
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def runtime_functions():
    return {name: value for name, value in vars(core).items()
            if callable(value) and not isinstance(value, type)
            and getattr(value, "__module__", None) == core.__name__}


def stub_names(tree):
    """Names the stub binds at module level: annotated globals and imported names."""
    names = set()
    for node in tree.body:
        if isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            names.update(alias.asname or alias.name for alias in node.names)
    return names


def clean_environment():
    env = dict(os.environ)
    env.pop("MYPYPATH", None)
    return env


def test_stub_files_installed_with_the_module():
    for name in ("py.typed", "__init__.pyi", "brennic_core.pyi"):
        assert os.path.isfile(os.path.join(PACKAGE_DIR, name)), name
    assert os.path.isfile(os.path.join(os.path.dirname(brennic_sim.__file__), "py.typed"))


def test_wheel_has_no_cpp_sources():
    files = [str(path) for path in importlib.metadata.files("brennic_computer")]
    assert any(path.endswith("batch.py") for path in files)
    assert [path for path in files if path.endswith((".cpp", ".hpp"))] == []


def test_stub_functions_match_help_texts():
    functions = stub_functions(parse_stub(CORE_STUB))
    runtime = runtime_functions()
    assert sorted(functions) == sorted(runtime)
    problems = []
    for name, node in functions.items():
        doc = runtime[name].__doc__
        signature_line = doc.partition("\n")[0]
        expected = re.fullmatch(re.escape(name) + r"\((.*)\)", signature_line).group(1)
        arguments = node.args
        if ", ".join(argument.arg for argument in arguments.args) != expected:
            problems.append("%s: parameters differ from %r" % (name, signature_line))
        if (arguments.posonlyargs or arguments.vararg or arguments.kwonlyargs or arguments.kwarg
                or arguments.defaults):
            problems.append("%s: parameters must be positional-or-keyword and required" % name)
        if any(argument.annotation is None for argument in arguments.args) or node.returns is None:
            problems.append("%s: unannotated" % name)
        if ast.get_docstring(node) != doc:
            problems.append("%s: docstring differs from the help text" % name)
    assert problems == []


def test_stub_enumeration_and_globals_match_module():
    tree = parse_stub(CORE_STUB)
    enum_class = next(node for node in tree.body if isinstance(node, ast.ClassDef) and node.name == "BrennicModule")
    members = [(statement.targets[0].id, ast.literal_eval(statement.value)) for statement in enum_class.body
               if isinstance(statement, ast.Assign)]
    assert members == [(member.name, member.value) for member in core.BrennicModule]

    names = stub_names(tree)
    module_globals = {name for name, value in vars(core).items()
                      if isinstance(value, types.ModuleType) and not name.startswith("__")}
    module_globals |= set(brennic_computer.STATE_GLOBALS) | {"Enum"}
    assert module_globals <= names
    assert {name for name in names if re.fullmatch(r"_\w+_", name)} == set(brennic_computer.STATE_GLOBALS)


def test_package_stub_declares_what_the_package_forwards():
    names = stub_names(parse_stub(PACKAGE_STUB))
    forwarded = set(brennic_computer.EXPORTS) | set(brennic_computer.STATE_GLOBALS) | {"brennic_core"}
    assert forwarded <= names
    for name in names:
        assert hasattr(brennic_computer, name), name


def run_stubtest(cwd, env):
    return subprocess.run([sys.executable, "-c", STUBTEST_RUNNER, *CHECKED_MODULES],
                          cwd=str(cwd), env=env, capture_output=True, text=True, timeout=600)


def test_stubtest_finds_stubs_and_module_agree(tmp_path):
    pytest.importorskip("mypy")
    result = run_stubtest(tmp_path, clean_environment())
    assert result.returncode == 0, result.stdout + result.stderr
    assert "no issues found in 3 modules" in result.stdout


def test_stubtest_reports_stubs_drifting_from_module(tmp_path):
    pytest.importorskip("mypy")
    # A copy of the stubs without getTarnel, found first through MYPYPATH.
    drifted = tmp_path / "stubs" / "brennic_computer"
    drifted.mkdir(parents=True)
    for name, removed in (("brennic_core.pyi", r"\ndef getTarnel\(.*?\"\"\"\n"),
                          ("__init__.pyi", r"\n    getTarnel as getTarnel,")):
        with open(os.path.join(PACKAGE_DIR, name), encoding="utf-8") as stream:
            text, count = re.subn(removed, "\n", stream.read(), flags=re.S)
        assert count == 1, name
        (drifted / name).write_text(text, encoding="utf-8")
    env = clean_environment()
    env["MYPYPATH"] = str(tmp_path / "stubs")
    result = run_stubtest(tmp_path, env)
    assert result.returncode == 1
    assert "brennic_computer.brennic_core.getTarnel is not present in stub" in result.stdout
    assert "brennic_computer.getTarnel is not present in stub" in result.stdout


TYPED_SCRIPT = """\
import os
import pathlib
from typing import Any, List, Optional, Tuple

import brennic_computer as cc
from brennic_computer import brennic_core
from brennic_computer.batch import ModelResult, solve_many


def displacement(solution: Any) -> float:
    return float(solution.MaxDisplacement)


def run(installation: str, work: pathlib.Path) -> Optional[str]:
    if not cc.setup_brennic_computer(installation, cc.BrennicModule.Olvaris):
        return None
    model = cc.createPipingTarnel()
    path = os.path.join(work, "pipe.tarnel")
    cc.saveTarnel(model, path)
    found: str = cc.getTarnel(work)
    solution = cc.solve(found, "Norvex", True)
    if solution is not None:
        print(solution.MaxDisplacement)
    cc.disposeSolution()
    names: Tuple[Any, Any] = cc.findNameSpaceAndAssembly("Model")
    project: str = cc.addPipingProject(work, "Plant", "S1", 1920, 1080)
    study = cc.addPipingStudy(project, "S2", 1920.0, 1080.0)
    cc.duplicateStudy(project, studyName="S1", copyStudyName="S1-copy")
    text: str = cc.inspectClass(model, indent=True)
    dodiz, norvex = cc.FindSolverPaths({"Families": []})
    cc._settingsPath_ = work / "Olvaris.settings"
    brennic_core._dataSourcesPath_ = "DataSources.settings"
    valid: bool = cc._validSetup_ and brennic_core._validOlvaris_
    values: List[int] = [member.value for member in cc.BrennicModule]
    loaded: List[Any] = list(cc._dlls_)
    results: List[ModelResult] = solve_many([path], installation=installation, solver="Dodiz", collect=displacement,
                                            timeout=5.0, max_workers=2, progress=False)
    reasons: List[str] = [result.reason for result in results if not result.solved]
    with cc.solved(path, "Norvex") as solved_solution:
        print(solved_solution.MaxDisplacement)
    with cc.use_logging("plant"):
        cc.use_print()
    findings: List[cc.Finding] = cc.check_installation(installation)
    return cc.copyDirectoryToTemp(work) or None
"""

# Each line after the import is one mistake mypy must report.
MISTAKES = """\
import brennic_computer as cc
cc.getTarnel()
count: int = cc.getTarnel("models")
cc.BrennicModule.Piping
cc.disposeSolution(True)
cc.loadTarnel(filename="pipe.tarnel")
cc.solve("pipe.tarnel", "Norvex")
cc._validSetup_ = "yes"
cc.brennic_core._tempDirectory_ = 3
cc.noSuchFunction()
cc.check_installation(3)
cc.solved("pipe.tarnel")
cc.use_logging(level=10)
from brennic_computer.batch import solve_many as many; many(["pipe.tarnel"])
"""


@pytest.fixture(scope="module")
def mypy_report(tmp_path_factory):
    pytest.importorskip("mypy")
    folder = tmp_path_factory.mktemp("typed-scripts")
    (folder / "typed_script.py").write_text(TYPED_SCRIPT, encoding="utf-8")
    (folder / "mistakes.py").write_text(MISTAKES, encoding="utf-8")
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir", str(folder / "cache"),
         "typed_script.py", "mistakes.py"],
        cwd=str(folder), env=clean_environment(), capture_output=True, text=True, timeout=600)
    return result.stdout + result.stderr


def error_lines(report, file_name):
    return sorted({int(line) for line in re.findall(r"^%s:(\d+): error" % re.escape(file_name), report, re.M)})


def test_mypy_accepts_a_typed_script(mypy_report):
    assert error_lines(mypy_report, "typed_script.py") == [], mypy_report
    assert "typed_script.py" not in mypy_report


def test_mypy_reports_each_mistake(mypy_report):
    assert error_lines(mypy_report, "mistakes.py") == list(range(2, len(MISTAKES.splitlines()) + 1)), mypy_report
