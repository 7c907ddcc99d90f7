"""The host members the simulation offers, found in its own code so that the list cannot drift.

A member is a public constructor, method or property of a type that a simulated namespace exports,
or a public function of the `clr` and `pythoncom` stand-ins, whose code records the call with the
journal's `enter` method: a call `<anything>.enter(...)` in its code or in the code of a helper it
calls (a method of its class, a function of the simulator's modules), whatever the journal is called
there. It is named as the journal names it: "Model" for a constructor, "Model.SaveToFile",
"clr.AddReference". Those whose code also asks the journal's `result` take a configured answer; every
member can be configured to fail.
"""

import difflib
import dis
import functools
import importlib
import inspect
import types

_RECORDS = "enter"
_ANSWERS = "result"
# Instructions that name an attribute of an object (a method called on it among them), and a global.
_ATTRIBUTE_LOADS = frozenset(("LOAD_ATTR", "LOAD_METHOD"))
_GLOBAL_LOADS = frozenset(("LOAD_GLOBAL", "LOAD_NAME"))


def _functions_of(value):
    """The plain functions behind a class attribute (method, static method, property accessors)."""
    if isinstance(value, (staticmethod, classmethod)):
        value = value.__func__
    candidates = [value.fget, value.fset, value.fdel] if isinstance(value, property) else [value]
    # Python code only (PyPy's built-in functions are FunctionType too, with code of another kind).
    return [function for function in candidates
            if isinstance(function, types.FunctionType) and isinstance(function.__code__, types.CodeType)]


def _loads(code):
    """(attribute names, global names) that `code` and the code nested in it load."""
    attributes, globals_ = set(), set()
    codes = [code]
    while codes:
        code = codes.pop()
        for instruction in dis.get_instructions(code):
            if instruction.opname in _ATTRIBUTE_LOADS:
                attributes.add(instruction.argval)
            elif instruction.opname in _GLOBAL_LOADS:
                globals_.add(instruction.argval)
        codes.extend(const for const in code.co_consts if isinstance(const, types.CodeType))
    return attributes, globals_


def _helpers(function, owner, attributes, globals_):
    """(helper, its class or None) for the functions `function` may call by name: the methods of
    `owner` among `attributes`, and the functions of this package among its `globals_`."""
    helpers = []
    if owner is not None:
        for name in attributes:
            helpers.extend((helper, owner) for helper in _functions_of(inspect.getattr_static(owner, name, None)))
    for name in globals_:
        value = function.__globals__.get(name)
        if _functions_of(value) and (getattr(value, "__module__", None) or "").startswith(__package__ + "."):
            helpers.append((value, None))
    return helpers


def _names_used(function, owner, seen):
    """The attribute names that `function` loads, with those of the helpers it calls (each once)."""
    attributes, globals_ = _loads(function.__code__)
    names = set(attributes)
    for helper, helper_owner in _helpers(function, owner, attributes, globals_):
        if helper not in seen:
            seen.add(helper)
            names |= _names_used(helper, helper_owner, seen)
    return names


def _usage(functions, owner):
    names = set()
    for function in functions:
        names |= _names_used(function, owner, set())
    return names


def _class_members(cls):
    """(member name, names used) for the constructor and public members of `cls` and its metaclass."""
    yield cls.__name__, _usage(_functions_of(inspect.getattr_static(cls, "__init__")), cls)
    owners = [cls]
    if type(cls).__module__.startswith(__package__):
        owners.append(type(cls))
    for owner in owners:
        for attribute in dir(owner):
            if attribute.startswith("_"):
                continue
            functions = _functions_of(inspect.getattr_static(owner, attribute, None))
            if functions:
                yield "%s.%s" % (cls.__name__, attribute), _usage(functions, owner)


def _module_members(prefix, module):
    for attribute, value in vars(module).items():
        if not attribute.startswith("_") and _functions_of(value) and value.__module__ == module.__name__:
            yield "%s.%s" % (prefix, attribute), _usage([value], None)


def _offered_classes():
    from . import assemblies, system
    seen = []
    for entry in assemblies.ASSEMBLIES:
        if entry.implementation is None:
            continue
        implementation = importlib.import_module(entry.implementation)
        for name in assemblies.exported_names(entry):
            cls = getattr(implementation, name, None)
            if inspect.isclass(cls) and cls not in seen:
                seen.append(cls)
    for module in system.MODULES.values():
        seen.extend(value for value in vars(module).values() if inspect.isclass(value) and value not in seen)
    return seen


@functools.lru_cache(maxsize=None)
def _table():
    from . import clr, pythoncom
    usage = {}
    for cls in _offered_classes():
        usage.update(_class_members(cls))
    for prefix, module in (("clr", clr), ("pythoncom", pythoncom)):
        usage.update(_module_members(prefix, module))
    return _recorded_and_answered(usage)


def _recorded_and_answered(usage):
    """(recorded, answerable) member names, from {member name: attribute names its code loads}."""
    recorded = frozenset(name for name, used in usage.items() if _RECORDS in used)
    answered = frozenset(name for name in recorded if _ANSWERS in usage[name])
    return recorded, answered


def recorded_members():
    """Every member name the journal can hold (each can be configured to fail)."""
    return _table()[0]


def answerable_members():
    """The member names whose result a configured answer replaces."""
    return _table()[1]


@functools.lru_cache(maxsize=None)
def base_library_members():
    """The members of the .NET base library's types (CultureInfo, Thread, Point): calls that only the
    simulated bridge records, as a real bridge hands them to .NET itself."""
    from . import system
    types_ = {value.__name__ for module in system.MODULES.values() for value in vars(module).values()
              if inspect.isclass(value) and not issubclass(value, BaseException)}
    return frozenset(name for name in recorded_members() if name.partition(".")[0] in types_)


def check_member(name, *, answer):
    """Raise ValueError when `name` is not a member the host has (or, for an answer, one that takes
    none), suggesting close matches."""
    recorded, answered = _table()
    if not isinstance(name, str):
        raise TypeError("a member name is a str such as 'NorvexSolver.Run', got %r" % (name,))
    if name in (answered if answer else recorded):
        return
    if answer and name in recorded:
        related = _related(name, answered)
        raise ValueError("the simulated host's %s returns no configurable result, so an answer would never be "
                         "used; make it raise with fail(%r, ...) instead%s"
                         % (name, name, "; of its type, these take answers: " + ", ".join(related) if related else ""))
    known = answered if answer else recorded
    close = difflib.get_close_matches(name, known, n=3, cutoff=0.6) or _related(name, known)
    hint = ("did you mean %s?" % ", ".join(repr(match) for match in close) if close else
            "members are named like 'Model.SaveToFile', 'NorvexSolver' or 'pythoncom.CoInitialize'")
    raise ValueError("the simulated host has no member %r%s; %s"
                     % (name, " that takes an answer" if answer else "", hint))


def check_recorded(name):
    """Raise RuntimeError when the journal is asked to record `name`, a member this table lacks: fail()
    and answer() would refuse it, so the table no longer finds that member's call of `enter`."""
    if name not in _table()[0]:
        raise RuntimeError("the host records a call of %r, which its member table lacks: brennic_sim.members "
                           "does not find that member's call of the journal's %s()" % (name, _RECORDS))


def _related(name, names):
    """The members of the same type as `name`."""
    prefix = name.partition(".")[0] + "."
    return sorted(member for member in names if member.startswith(prefix) or member == prefix[:-1])
