"""Steps written as statements of the language behave as the runtime runs
them: from-imports, unpacking, with-blocks, except-handlers, and globals read
at each use. The oracle is the same statement in plain Python on the same
interpreter."""

import builtins
import io
import itertools
import json
import os
import sys
import types

import pytest

from support import FailingShutil, core


def described(error):
    if error is None:
        return None
    return type(error), str(error), getattr(error, "name", None), getattr(error, "path", None)


def outcome(function):
    """What `function()` raised, described, or None."""
    try:
        function()
    except BaseException as error:  # handed to the comparison
        return described(error)
    return None


def from_import_in_a_function(statement):
    """Runs the from-import `statement` inside a function, as the module's steps do."""
    scope = {}
    exec("def step():\n    " + statement + "\n", scope)
    scope["step"]()


def setup(installation):
    return core.setup_brennic_computer(installation.directory, core.BrennicModule.Olvaris)


# --- from X import Y ---------------------------------------------------------------------------------

class Spec:
    _initializing = True


class Plain:
    pass


class FailingLookup(types.ModuleType):
    def __getattr__(self, name):
        if name == "Model":
            raise KeyError(name)
        raise AttributeError(name)


def namespace(kind="module", **attributes):
    made = {"module": lambda: types.ModuleType("Brennic.Olvaris.Core"), "object": Plain,
            "failing": lambda: FailingLookup("Brennic.Olvaris.Core")}[kind]()
    for name, value in attributes.items():
        if value is None:
            delattr(made, name)
        else:
            setattr(made, name, value)
    return made


IMPORTED = {
    "module with a file": lambda: namespace(__file__="/site/Brennic/Olvaris/Core.py"),
    "module without a file": lambda: namespace(),
    "file that is no text": lambda: namespace(__file__=7),
    "module still initializing": lambda: namespace(__file__="/site/core.py", __spec__=Spec()),
    "module under another name": lambda: namespace(__name__="Elsewhere", __file__="/site/core.py"),
    "module without a name": lambda: namespace(__name__=None, __file__="/site/core.py"),
    "name that is no text": lambda: namespace(__name__=5, __file__="/site/core.py"),
    "object with name and file": lambda: namespace("object", __name__="Brennic.Olvaris.Core",
                                                   __file__="/site/core.py"),
    "object without a name": lambda: namespace("object"),
    "lookup failing otherwise": lambda: namespace("failing"),
}


@pytest.mark.parametrize("case", sorted(IMPORTED))
def test_from_import_of_a_missing_name(ready, monkeypatch, case):
    monkeypatch.setitem(sys.modules, "Brennic.Olvaris.Core", IMPORTED[case]())
    expected = outcome(lambda: from_import_in_a_function("from Brennic.Olvaris.Core import Model, Layer"))
    assert expected is not None
    assert outcome(lambda: core.createTarnel(None)) == expected


@pytest.mark.sim_only("the real bridge's namespaces do not let a test take a name away")
@pytest.mark.parametrize("module, name, call", [
    ("System.Globalization", "CultureInfo", lambda site: setup(site)),
    ("Brennic.Olvaris.Core", "CustomCommand", lambda site: core.createCommand("Renumber", None)),
])
def test_from_import_errors_named_in_the_steps(ready, monkeypatch, module, name, call):
    monkeypatch.delattr(sys.modules[module], name)
    expected = outcome(lambda: from_import_in_a_function("from %s import %s" % (module, name)))
    assert expected[0] is ImportError
    assert outcome(lambda: call(ready)) == expected


def test_from_import_takes_a_submodule_already_imported(ready, monkeypatch):
    class Layers(list):
        Add = list.append

    class Model:
        def __init__(self, kind):
            self.Layers = Layers()

    monkeypatch.setitem(sys.modules, "Brennic.Olvaris.Core", namespace(Layer=str))
    monkeypatch.setitem(sys.modules, "Brennic.Olvaris.Core.Model", Model)
    model = core.createTarnel("kind")
    assert isinstance(model, Model) and model.Layers == ["0"]


def test_imports_go_through_the_builtin_import_of_the_moment(ready, monkeypatch):
    calls = []
    real_import = builtins.__import__

    def recording_import(name, globals=None, locals=None, fromlist=(), level=0):
        if name.startswith("Brennic"):
            calls.append((name, globals is vars(core), locals, fromlist, level))
        return real_import(name, globals, locals, fromlist, level)

    monkeypatch.setattr(builtins, "__import__", recording_import)
    core.createPipingTarnel()
    assert calls == [("Brennic.SDK", True, None, ("BrennicModule",), 0),
                     ("Brennic.Olvaris.Core", True, None, ("Model", "Layer"), 0)]


# --- first, second = value -------------------------------------------------------------------------

class IterNone:
    __iter__ = None


def failing_generator():
    yield "D"
    raise TypeError("inner failure")


VALUES = {
    "number": lambda: 1,
    "None": lambda: None,
    "one item": lambda: ["D"],
    "three items": lambda: ("D", "N", "x"),
    "endless": lambda: itertools.count(),
    "text": lambda: "DN",
    "mapping": lambda: {"D": 1, "N": 2},
    "generator failing": failing_generator,
    "__iter__ set to None": IterNone,
}


@pytest.mark.parametrize("case", sorted(VALUES))
def test_unpacking_a_lookup_result(installation, monkeypatch, case):
    def plain():
        first, second = VALUES[case]()
        return first, second

    expected = outcome(plain)
    monkeypatch.setattr(core, "FindSolverPaths", lambda settings: VALUES[case]())
    assert outcome(lambda: setup(installation)) == expected
    assert (core._Dodiz_, core._Norvex_) == (plain() if expected is None else (None, None))


def test_unpacking_draws_one_item_beyond_the_pair(installation, monkeypatch):
    drawn = []

    def endless():
        for number in itertools.count():
            drawn.append(number)
            yield number

    monkeypatch.setattr(core, "FindDataProjectPaths", lambda sources: endless())
    with pytest.raises(ValueError, match=r"^too many values to unpack \(expected 2\)$"):
        setup(installation)
    assert drawn == [0, 1, 2]
    assert core._dataPath_ is None and core._Dodiz_ is not None


# --- with open(...) as f: settings = json.load(f) -----------------------------------------------------

class SettingsFile:
    """Stands in for an open settings file and records how it is entered and left."""

    def __init__(self, text, events, exit_error=None, swallow=False):
        self.text, self.events, self.exit_error, self.swallow = text, events, exit_error, swallow

    def __enter__(self):
        self.events.append("enter")
        return io.StringIO(self.text)

    def __exit__(self, kind, error, traceback):
        self.events.append(("exit", kind, described(error), described(sys.exc_info()[1]), traceback is None))
        if self.exit_error is not None:
            raise self.exit_error
        return self.swallow


class ExitOnly:
    def __exit__(self, *details):
        return False


class EnterOnTheInstance(ExitOnly):
    def __init__(self, *args):
        self.__enter__ = lambda: io.StringIO("{}")


FILES = {
    "parsed": lambda events: SettingsFile('{"Families": []}', events),
    "close fails after a parse error": lambda events: SettingsFile("{", events, OSError("close failed")),
    "close fails after the parse": lambda events: SettingsFile('{"Families": []}', events, OSError("close failed")),
    "parse error swallowed": lambda events: SettingsFile("{", events, swallow=True),
    "no __enter__": lambda events: ExitOnly(),
    "__enter__ on the instance only": lambda events: EnterOnTheInstance(),
}


@pytest.mark.parametrize("case", sorted(FILES))
def test_settings_file_block(installation, monkeypatch, case):
    def plain(manager):
        with manager as f:
            settings = json.load(f)
        return settings

    def with_context(error):
        return described(error), described(getattr(error, "__context__", None))

    expected_events = []
    try:
        plain(FILES[case](expected_events))
        expected = None
    except BaseException as error:  # compared below
        expected = with_context(error)

    events = []
    real_open = open
    monkeypatch.setattr(core, "open", lambda path, *args, **kwargs: FILES[case](events)
                        if path == installation.settings_path else real_open(path, *args, **kwargs), raising=False)
    try:
        assert setup(installation) is True
        result = None
    except BaseException as error:  # compared below
        result = with_context(error)
    assert result == expected
    assert events == expected_events


# --- except Exception as e: print(..., e) --------------------------------------------------------------

def test_report_of_a_failed_deletion_runs_while_that_error_is_handled(tmp_path, monkeypatch):
    removal_error = PermissionError("in use")
    monkeypatch.setattr(core, "shutil", FailingShutil(removal_error))
    core._tempDirectory_ = str(tmp_path)
    handled = []
    core.print = lambda *args: handled.append(sys.exc_info()[1])  # the fixtures remove it afterwards
    try:
        raise KeyError("the caller's own")
    except KeyError as own:
        core.disposeSolution()
        assert sys.exc_info()[1] is own  # restored after the handler
    assert handled == [removal_error]

    def failing_print(*args):
        raise RuntimeError("no output")

    core.print = failing_print
    with pytest.raises(RuntimeError) as raised:
        core.disposeSolution()
    assert raised.value.__context__ is removal_error


# --- globals read at each use ----------------------------------------------------------------------

def test_sandbox_path_read_at_each_use_in_disposal(tmp_path, monkeypatch):
    first, second, third = (str(tmp_path / name) for name in ("first", "second", "third"))
    seen = []

    class Switching(str):
        def __bool__(self):
            core._tempDirectory_ = second
            return True

    def isdir(path):
        seen.append(("isdir", path))
        core._tempDirectory_ = third
        return True

    monkeypatch.setattr(core, "os", types.SimpleNamespace(path=types.SimpleNamespace(isdir=isdir)))
    monkeypatch.setattr(core, "shutil", types.SimpleNamespace(rmtree=lambda path: seen.append(("rmtree", path))))
    core._tempDirectory_ = Switching(first)
    core.disposeSolution()
    assert seen == [("isdir", second), ("rmtree", third)]


@pytest.mark.parametrize("path_global", ["_settingsPath_", "_dataSourcesPath_"])
def test_settings_path_read_again_for_the_message(installation, monkeypatch, path_global):
    real_exists = os.path.exists
    missing = getattr(core, path_global)

    def exists(path):
        if path == missing:
            setattr(core, path_global, "read again")
            return False
        return real_exists(path)

    monkeypatch.setattr(os.path, "exists", exists)
    with pytest.raises(FileNotFoundError) as raised:
        setup(installation)
    assert str(raised.value) == "The directory 'read again' does not exist."


# --- reads that the module caches must follow every change of the namespace -------------------------

def assign(name, value):
    setattr(core, name, value)


def replace_entry(name, value):
    core.__dict__[name] = value


def update_namespace(name, value):
    vars(core).update({name: value})


CHANGES = [assign, replace_entry, update_namespace]


@pytest.mark.parametrize("change", CHANGES)
def test_guard_flag_changed_between_two_calls(ready, change):
    for _ in range(3):  # read, and cached where the runtime allows it
        assert core.load_dll("Brennic.SDK.dll") is None
    change("_validSetup_", 0)
    with pytest.raises(OSError, match="^Invalid setup!"):
        core.load_dll("Brennic.SDK.dll")
    change("_validSetup_", True)
    assert core.load_dll("Brennic.SDK.dll") is None


def test_guard_flag_deleted_between_two_calls(ready):
    core.load_dll("Brennic.SDK.dll")
    del core._validSetup_
    with pytest.raises(NameError, match="^name '_validSetup_' is not defined$"):
        core.load_dll("Brennic.SDK.dll")


@pytest.mark.parametrize("change", CHANGES)
def test_loaded_list_replaced_between_two_calls(ready, capsys, change):
    core.load_dll("Brennic.SDK.dll")
    change("_dlls_", [])
    core.load_dll("Brennic.SDK.dll")
    assert core._dlls_ == ["Brennic.SDK.dll"] and capsys.readouterr().out == "Brennic.SDK.dll loaded\n"


def test_loaded_list_replaced_during_a_call(ready, monkeypatch, capsys):
    before, during = core._dlls_, []
    loaded = []

    def exists(path):
        core._dlls_ = during  # the append after the load reads the global again
        return True

    monkeypatch.setattr(core, "os", types.SimpleNamespace(path=types.SimpleNamespace(join=os.path.join, exists=exists)))
    monkeypatch.setattr(core, "ctypes", types.SimpleNamespace(CDLL=loaded.append))
    core.load_dll_c("Native.dll")
    assert during == ["Native.dll"] and "Native.dll" not in before and len(loaded) == 1


def fake_os(names, tag, on_listdir=None):
    """An `os` whose listing is `names` and whose paths are marked with `tag`."""
    def listdir(directory):
        if on_listdir is not None:
            on_listdir()
        return list(names)

    return types.SimpleNamespace(listdir=listdir, path=types.SimpleNamespace(
        join=lambda directory, name: tag + ":" + name, isfile=lambda path: path.startswith(tag)))


@pytest.mark.parametrize("change", CHANGES)
def test_os_replaced_between_two_calls_of_the_listing(monkeypatch, change):
    monkeypatch.setattr(core, "os", fake_os(["a.thf"], "first"))
    for _ in range(3):
        assert core.find_first_file("d", ".thf") == "first:a.thf"
    change("os", fake_os(["b.thf"], "second"))
    assert core.find_first_file("d", ".thf") == "second:b.thf"
    del core.os
    with pytest.raises(NameError, match="^name 'os' is not defined$"):
        core.find_first_file("d", ".thf")


def test_os_replaced_during_the_listing(monkeypatch):
    # The listing comes from the first `os`; the join and the file test from the one of the moment.
    second = fake_os([], "second")
    monkeypatch.setattr(core, "os", fake_os(["x.dat", "a.thf"], "first", lambda: setattr(core, "os", second)))
    assert core.find_first_file("d", ".thf") == "second:a.thf"
