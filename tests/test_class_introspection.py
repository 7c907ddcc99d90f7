import json
import os

import pytest

import System
from support import core, host, refused_by_guard

EXPORT = "BrennicClassInspector.ExportObjectToJson"
FIND = "BrennicClassInspector.FindNamespaceAndAssemblyFromClassName"


@pytest.fixture
def model_class(ready):
    from Brennic.Olvaris.Core import Model
    host.clear_journal()
    return Model


@pytest.mark.parametrize("indent, compact", [(True, False), (False, True)])
def test_inspect_class_passes_arguments_through_and_returns_the_text(model_class, loads, indent, compact):
    text = core.inspectClass(model_class, indent)
    assert loads == ["Brennic.SDK.dll", "Brennic.Olvaris.Core.dll"]
    ((_, passed),) = host.calls(EXPORT)
    assert passed is indent
    assert json.loads(text)["FullName"] == "Brennic.Olvaris.Core.Model"
    assert ("\n" not in text) == compact


@pytest.mark.parametrize("indent", [0, "yes", None])
def test_indent_is_passed_unconverted_to_the_hosts_boolean(model_class, indent):
    # The inspector's parameter is a bool: the bridge refuses anything else before the host runs.
    with pytest.raises(TypeError, match="ExportObjectToJson"):
        core.inspectClass(model_class, indent)
    assert host.calls(EXPORT) == []


def test_inspect_instance_returns_exactly_the_host_answer(model_class):
    host.answer(EXPORT, "the host's text")
    assert core.inspectClass(model_class(), True) == "the host's text"


def test_inspect_class_host_error_reaches_caller(ready):
    with pytest.raises(System.ArgumentException):
        core.inspectClass(None, True)


@pytest.mark.parametrize(
    "class_name, expected",
    [
        ("Model", ("Brennic.Olvaris.Core", "Brennic.Olvaris.Core.dll")),
        ("Brennic.Olvaris.Project.ProjectViewModel", ("Brennic.Olvaris.Project", "Brennic.Olvaris.Project.dll")),
        ("NoSuchClass", (None, None)),
    ],
)
def test_find_namespace_and_assembly_always_gives_a_pair(ready, loads, class_name, expected):
    result = core.findNameSpaceAndAssembly(class_name)
    assert type(result) is tuple and result == expected
    assert loads == ["Brennic.SDK.dll"]
    assert host.calls(FIND) == [(ready.extensions, class_name)]


def test_find_searches_the_current_assembly_directory(ready, tmp_path):
    core._dllPath_ = str(tmp_path)
    assert core.findNameSpaceAndAssembly("Model") == (None, None)
    assert host.calls(FIND) == [(str(tmp_path), "Model")]


class LikeNone:
    def __eq__(self, other):
        return other is None

    __hash__ = object.__hash__


class Pair:
    Item1 = "Some.Namespace"
    Item2 = "Some.dll"


@pytest.mark.sim_only("the .NET host's typed result cannot hold a Python object")
@pytest.mark.parametrize("answer, expected", [(LikeNone(), (None, None)), (Pair(), ("Some.Namespace", "Some.dll"))])
def test_find_compares_with_none_by_equality_and_reads_the_items(ready, answer, expected):
    host.answer(FIND, answer)
    assert core.findNameSpaceAndAssembly("Anything") == expected


def test_find_host_error_reaches_caller(ready):
    core._dllPath_ = os.path.join(ready.directory, "missing")
    with pytest.raises(System.IO.DirectoryNotFoundException):
        core.findNameSpaceAndAssembly("Model")


@pytest.mark.parametrize(
    "call",
    [lambda: core.inspectClass(object, True), lambda: core.findNameSpaceAndAssembly("Model")],
    ids=["inspectClass", "findNameSpaceAndAssembly"],
)
def test_before_setup_raises_guard_error(call):
    with refused_by_guard():
        call()
    assert host.names() == []
