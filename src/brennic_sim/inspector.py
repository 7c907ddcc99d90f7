"""BrennicClassInspector (offered in Brennic.SDK): describes host objects and classes as JSON, and
finds which assembly file of a directory defines a class.

ExportObjectToJson layout (keys in this order; lists sorted by name):

    {"Type": "Model", "Namespace": "Brennic.Olvaris.Core", "FullName": "Brennic.Olvaris.Core.Model",
     "IsClass": false,
     "Properties": [{"Name": "FileName", "Type": "String", "CanWrite": false, "IsStatic": false,
                     "Value": "C:\\\\m.tarnel"}, ...],
     "Methods": [{"Name": "LoadFromFile", "IsStatic": false, "Parameters": ["path"]}, ...]}

"Value" appears only when an instance is described and the property reads as a simple value (null,
a boolean, a number, a string, or an enumeration member, given by its name). A property whose
reading raises is listed without a value. An enumeration also gets "Values": its member names.
Public instance fields count as writable properties. The text is indented by 4 when `indent` is
true, compact otherwise.
"""

import enum
import importlib
import inspect
import json
import math
import os

from . import assemblies, dotnet, system
from ._host import host
from .dotnet import is_bool, is_string, require

__all__ = ["BrennicClassInspector", "Tuple"]

INDENT = 4
_SIMPLE_TYPE_NAMES = {bool: "Boolean", int: "Int32", float: "Double", str: "String"}


class Tuple:
    """A two-item result, read through Item1 and Item2."""

    __slots__ = ("Item1", "Item2")

    def __init__(self, item1, item2):
        self.Item1 = item1
        self.Item2 = item2

    def __eq__(self, other):
        if not isinstance(other, Tuple):
            return NotImplemented
        return (self.Item1, self.Item2) == (other.Item1, other.Item2)

    def __hash__(self):
        return hash((self.Item1, self.Item2))

    def __repr__(self):
        return "(%s, %s)" % (self.Item1, self.Item2)


Tuple.__module__ = "System"


class BrennicClassInspector:
    @staticmethod
    def ExportObjectToJson(instance, indent):
        member = "BrennicClassInspector.ExportObjectToJson"
        require(is_bool(indent), member, instance, indent)
        host.enter(member, instance, indent)
        if instance is None:
            raise dotnet.ArgumentNullException("instance")
        document = _describe(instance)
        if indent:
            text = json.dumps(document, indent=INDENT, ensure_ascii=False)
        else:
            text = json.dumps(document, separators=(",", ":"), ensure_ascii=False)
        return host.result(member, text)

    @staticmethod
    def FindNamespaceAndAssemblyFromClassName(dllPath, className):
        """(namespace, assembly file name) of the first assembly file in `dllPath`, in name order,
        defining `className` (a plain or a namespace-qualified name); None when none does."""
        member = "BrennicClassInspector.FindNamespaceAndAssemblyFromClassName"
        require(is_string(dllPath) and is_string(className), member, dllPath, className)
        host.enter(member, dllPath, className)
        if dllPath is None or className is None:
            raise dotnet.ArgumentNullException("dllPath" if dllPath is None else "className")
        return host.result(member, _find_class(dllPath, className))


# -- finding a class in assembly files -------------------------------------------------------------

def _find_class(directory, class_name):
    try:
        file_names = sorted(os.listdir(directory))
    except OSError as exc:
        raise dotnet.DirectoryNotFoundException(
            "Could not find a part of the path '%s'." % directory) from exc
    for file_name in file_names:
        path = os.path.join(directory, file_name)
        if not file_name.lower().endswith(".dll") or not os.path.isfile(path):
            continue
        try:
            assembly = assemblies.read_assembly_file(path)
        except (dotnet.BadImageFormatException, OSError):
            continue    # not an assembly this host can read
        namespace = assembly.namespace
        if not namespace:
            continue
        for defined in _defined_classes(assembly):
            if class_name in (defined, namespace + "." + defined):
                return Tuple(namespace, file_name)
    return None


def _defined_classes(assembly):
    """The classes the assembly file records; for a known assembly recording none, its namespace's."""
    if assembly.classes:
        return assembly.classes
    entry = assemblies.BY_NAME.get(assembly.name)
    return assemblies.exported_names(entry) if entry is not None else ()


# -- describing objects ---------------------------------------------------------------------------------

def _namespace_of(cls):
    for entry in assemblies.ASSEMBLIES:
        if not entry.namespace:
            continue
        try:
            implementation = importlib.import_module(entry.implementation)
        except ImportError:
            continue
        for name in assemblies.exported_names(entry):
            if getattr(implementation, name, None) is cls:
                return entry.namespace
    for module_name, module in system.MODULES.items():
        if vars(module).get(cls.__name__) is cls:
            return module_name
    if cls in _SIMPLE_TYPE_NAMES or cls is type(None) or cls is object:
        return "System"
    return cls.__module__


def _type_name(cls):
    if cls is type(None):
        return "Object"
    if issubclass(cls, (list, tuple)):
        return "Object[]"
    return _SIMPLE_TYPE_NAMES.get(cls, cls.__name__)


def _simple_value(value):
    """(True, JSON value) for a value shown as is; (False, None) otherwise."""
    if value is None or isinstance(value, (bool, int, str)):
        return True, value
    if isinstance(value, float):
        return (True, value) if math.isfinite(value) else (True, repr(value))
    if isinstance(value, enum.Enum):
        return True, value.name
    return False, None


def _annotated_type(function):
    try:
        annotation = inspect.signature(function).return_annotation
    except (TypeError, ValueError):
        return None
    if annotation is inspect.Signature.empty:
        return None
    if isinstance(annotation, type):
        return _type_name(annotation)
    return annotation if isinstance(annotation, str) else str(annotation)


def _public(name):
    return not name.startswith("_")


def _own_classes(cls, stop):
    """`cls` and its bases, base first, without the ones every class of the kind shares."""
    return [klass for klass in reversed(cls.__mro__) if klass not in stop]


def _describe(target):
    is_class = isinstance(target, type)
    cls = target if is_class else type(target)
    namespace = _namespace_of(cls)
    type_name = _type_name(cls)
    document = {"Type": type_name, "Namespace": namespace,
                "FullName": namespace + "." + type_name if namespace else type_name,
                "IsClass": is_class,
                "Properties": _properties(target, cls, is_class),
                "Methods": _methods(cls)}
    if issubclass(cls, enum.Enum):
        document["Values"] = [item.name for item in cls]
    return document


def _properties(target, cls, is_class):
    found = {}
    for klass in _own_classes(type(cls), (type, object)):
        for name, attribute in vars(klass).items():
            if _public(name) and isinstance(attribute, property):
                found[name] = (attribute, True)
    for klass in _own_classes(cls, (object,)):
        for name, attribute in vars(klass).items():
            if _public(name) and isinstance(attribute, property):
                found[name] = (attribute, False)

    described = []
    for name, (prop, static) in sorted(found.items()):
        entry = {"Name": name, "Type": _annotated_type(prop.fget) if prop.fget else None,
                 "CanWrite": prop.fset is not None, "IsStatic": static}
        if not is_class and not static and prop.fget is not None:
            try:
                value = getattr(target, name)
            except Exception:
                value = _UNREADABLE
            if value is not _UNREADABLE:
                if entry["Type"] is None and value is not None:
                    entry["Type"] = _type_name(type(value))
                simple, shown = _simple_value(value)
                if simple:
                    entry["Value"] = shown
        entry["Type"] = entry["Type"] or "Object"
        described.append(entry)

    if not is_class:
        for name, value in sorted(getattr(target, "__dict__", {}).items()):
            if not _public(name) or name in found or callable(value):
                continue
            entry = {"Name": name, "Type": "Object" if value is None else _type_name(type(value)),
                     "CanWrite": True, "IsStatic": False}
            simple, shown = _simple_value(value)
            if simple:
                entry["Value"] = shown
            described.append(entry)
        described.sort(key=lambda entry: entry["Name"])
    return described


_UNREADABLE = object()


def _methods(cls):
    found = {}
    for klass in _own_classes(cls, (object,)):
        for name, attribute in vars(klass).items():
            if not _public(name):
                continue
            if isinstance(attribute, staticmethod):
                found[name] = (attribute.__func__, True, False)
            elif isinstance(attribute, classmethod):
                found[name] = (attribute.__func__, True, True)
            elif inspect.isfunction(attribute):
                found[name] = (attribute, False, True)
    described = []
    for name, (function, static, bound) in sorted(found.items()):
        try:
            parameters = list(inspect.signature(function).parameters)
        except (TypeError, ValueError):
            parameters = []
            bound = False
        described.append({"Name": name, "IsStatic": static, "Parameters": parameters[1:] if bound else parameters})
    return described
