"""Simulated assembly files and the import finder that makes a Brennic namespace importable
once `clr.AddReference` has loaded the assembly that defines it.

An assembly file is a small UTF-8 text file:

    BRENNIC-SIM-ASSEMBLY 1
    Assembly: Brennic.SDK
    Namespace: Brennic.SDK
    Classes: BrennicApplication, BrennicModule, ...
    SettingsPath: ...            (SDK only)
    DataSourcesPath: ...         (SDK only)

The first line tells an assembly from any other file; the other lines are "Key: value".

The native solver library is real: a shared library built and installed with this package
(native/norvex_library.cpp), copied into an installation as Brennic.Norvex.lib.
"""

import collections
import ctypes
import importlib
import importlib.abc
import importlib.machinery
import inspect
import os
import sys

from . import dotnet
from ._host import host

ASSEMBLY_MARKER = "BRENNIC-SIM-ASSEMBLY 1"
NORVEX_LIBRARY_FILE = "Brennic.Norvex.lib"
NORVEX_LIBRARY_NAME = "Brennic.Norvex"
NATIVE_LIBRARY_STEM = "norvex_library"

# file_name, name, namespace (None: defines none the module imports), implementing module, exported names
# (None: the implementing module's __all__, else its public classes)
AssemblyEntry = collections.namedtuple("AssemblyEntry", "file_name name namespace implementation exports")

ASSEMBLIES = (
    AssemblyEntry("Brennic.SDK.dll", "Brennic.SDK", "Brennic.SDK", "brennic_sim.sdk",
                 ("BrennicApplication", "SettingsController", "BrennicModule", "BrennicClassInspector")),
    AssemblyEntry("Brennic.Helper.dll", "Brennic.Helper", None, None, ()),
    AssemblyEntry("Brennic.Olvaris.Core.dll", "Brennic.Olvaris.Core", "Brennic.Olvaris.Core", "brennic_sim.core",
                 ("Model", "Layers", "Layer", "CalculationCode", "PipingCode", "StructureCode", "NorvexLibrary",
                  "CommandController", "CustomCommand", "Solution")),
    AssemblyEntry("Brennic.Olvaris.Project.dll", "Brennic.Olvaris.Project", "Brennic.Olvaris.Project",
                 "brennic_sim.project", None),
    AssemblyEntry("Brennic.Norvex.Core.dll", "Brennic.Norvex.Core", "Brennic.Norvex.Core", "brennic_sim.solvers",
                 ("NorvexSolver", "AnalysisModel")),
    AssemblyEntry("Brennic.Dodiz.Core.dll", "Brennic.Dodiz.Core", "Brennic.Dodiz.Core", "brennic_sim.solvers",
                 ("DodizSolver", "AnalysisModel")),
)
ASSEMBLY_FILES = tuple(entry.file_name for entry in ASSEMBLIES)
BY_FILE = {entry.file_name: entry for entry in ASSEMBLIES}
BY_NAME = {entry.name: entry for entry in ASSEMBLIES}
BY_NAMESPACE = {entry.namespace: entry for entry in ASSEMBLIES if entry.namespace}
# Packages above the namespaces: importable at any time, empty.
PARENT_PACKAGES = ("Brennic", "Brennic.Olvaris", "Brennic.Norvex", "Brennic.Dodiz")

AssemblyFile = collections.namedtuple("AssemblyFile", "path name namespace classes properties")


def exported_names(entry):
    """The names the namespace of `entry` offers; empty when its implementation cannot be imported."""
    if entry.implementation is None:
        return ()
    if entry.exports is not None:
        return entry.exports
    try:
        module = importlib.import_module(entry.implementation)
    except ImportError:
        return ()
    names = getattr(module, "__all__", None)
    if names is None:
        names = [name for name, value in vars(module).items()
                 if not name.startswith("_") and inspect.isclass(value)
                 and value.__module__ in (entry.implementation, entry.namespace)]
    return tuple(names)


def assembly_text(entry, **properties):
    lines = [ASSEMBLY_MARKER, "Assembly: " + entry.name]
    if entry.namespace:
        lines.append("Namespace: " + entry.namespace)
    lines.append("Classes: " + ", ".join(exported_names(entry)))
    lines.extend("%s: %s" % item for item in properties.items())
    return "\n".join(lines) + "\n"


def write_assembly_file(path, entry, **properties):
    with open(path, "w", encoding="utf-8", newline="\n") as stream:
        stream.write(assembly_text(entry, **properties))


def read_assembly_file(path):
    """Parse an assembly file; raise System.BadImageFormatException for any other file."""
    try:
        with open(path, "r", encoding="utf-8") as stream:
            text = stream.read()
    except UnicodeDecodeError:
        text = ""
    lines = text.splitlines()
    if not lines or lines[0] != ASSEMBLY_MARKER:
        raise dotnet.BadImageFormatException(
            "Could not load file or assembly '%s'. The module was expected to contain an assembly manifest." % path)
    properties = {}
    for line in lines[1:]:
        key, separator, value = line.partition(": ")
        if separator:
            properties[key] = value
    name = properties.pop("Assembly", None)
    if not name:
        raise dotnet.BadImageFormatException("Assembly file '%s' names no assembly." % path)
    classes = tuple(c.strip() for c in properties.pop("Classes", "").split(",") if c.strip())
    return AssemblyFile(path, name, properties.pop("Namespace", None), classes, properties)


def built_norvex_library():
    """Path of the native library built and installed with this package."""
    folder = os.path.dirname(os.path.abspath(__file__))
    for suffix in (".so", ".dll", ".dylib"):
        path = os.path.join(folder, NATIVE_LIBRARY_STEM + suffix)
        if os.path.isfile(path):
            return path
    raise FileNotFoundError("the simulated host's native library '%s' is not in %s; install brennic_sim "
                            "with 'pip install .' to build it" % (NATIVE_LIBRARY_STEM, folder))


_library_names = {}  # (path, file identity) -> the name that library reported


def native_library_name(path):
    """The name a native library reports, or None when `path` is no loadable shared library or
    reports no name. A file is loaded once, as the system loader does; a changed file again."""
    status = os.stat(path)
    key = (os.path.abspath(path), status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns)
    if key not in _library_names:
        try:
            reported = ctypes.CDLL(path).BrennicNativeLibraryName
        except (OSError, AttributeError):
            _library_names[key] = None
        else:
            reported.restype = ctypes.c_char_p
            reported.argtypes = ()
            _library_names[key] = reported().decode("utf-8")
    return _library_names[key]


def is_referenced(namespace):
    entry = BY_NAMESPACE.get(namespace)
    return entry is not None and entry.name in host.assemblies


class BrennicNamespaceFinder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    """Serves the Brennic packages, and each namespace once its assembly has been referenced."""

    def find_spec(self, fullname, path=None, target=None):
        if fullname in PARENT_PACKAGES:
            return importlib.machinery.ModuleSpec(fullname, self, is_package=True)
        if fullname not in BY_NAMESPACE:
            return None
        if not is_referenced(fullname):
            raise ModuleNotFoundError(
                "No module named '%s' (reference %s with clr.AddReference first)"
                % (fullname, BY_NAMESPACE[fullname].file_name), name=fullname)
        return importlib.machinery.ModuleSpec(fullname, self)

    def create_module(self, _):
        return None

    def exec_module(self, module):
        name = module.__name__
        if name in PARENT_PACKAGES:
            module.__path__ = []
            return
        entry = BY_NAMESPACE[name]
        implementation = importlib.import_module(entry.implementation)
        for export in exported_names(entry):
            try:
                setattr(module, export, getattr(implementation, export))
            except AttributeError:
                pass    # a type whose implementation is not available yet


finder = BrennicNamespaceFinder()


def install_finder():
    """Put the finder first on sys.meta_path; return whether it was not there yet."""
    if finder in sys.meta_path:
        return False
    sys.meta_path.insert(0, finder)
    return True


def remove_finder():
    while finder in sys.meta_path:
        sys.meta_path.remove(finder)
