"""Scripting interface to the Brennic engineering application.

The work is done by the native module :mod:`brennic_computer.brennic_core`;
this package re-exports its functions and :class:`BrennicModule`, and reads
and writes the module's state globals (``_validSetup_``, ``_settingsPath_``,
...) live, so ``cc._validSetup_`` is always the current value and
``cc._settingsPath_ = path`` changes what setup reads.

Around the module: ``use_logging``/``use_print`` (where its printed lines
go), ``solved`` (a solution disposed of on leaving a ``with`` block, an
exception naming the reason where ``solve`` gives None),
``check_installation``, and ``brennic_computer.batch`` (many models over
worker processes).

Without the ``clr`` bridge or ``pythoncom`` the package still imports (so
that ``python -m brennic_computer check <installation>`` can run), but every
use of the module's functions, classes or state globals raises the
ModuleNotFoundError of the missing module.
"""

import importlib as _importlib
import sys as _sys
import types as _types

# What the package re-exports from brennic_core, besides the state globals.
EXPORTS = (
    "BrennicModule",
    "setup_brennic_computer",
    "load_dll",
    "load_dll_c",
    "FindSolverPaths",
    "FindDataProjectPaths",
    "loadTarnel",
    "saveTarnel",
    "getTarnel",
    "createTarnel",
    "createPipingTarnel",
    "createStructureTarnel",
    "solve",
    "disposeSolution",
    "solvePipingModel",
    "solveStructureModel",
    "_NorvexSolve",
    "_DodizSolve",
    "find_first_file",
    "copyDirectoryToTemp",
    "inspectClass",
    "findNameSpaceAndAssembly",
    "writeFreFile",
    "createCommand",
    "executeCommand",
    "addProjectFolder",
    "removeProjectFolder",
    "addProject",
    "addPipingProject",
    "addStructureProject",
    "removeProject",
    "addStudy",
    "addPipingStudy",
    "addStructureStudy",
    "removeStudy",
    "duplicateStudy",
)

# The module's state, held in brennic_core's namespace and forwarded from here.
STATE_GLOBALS = (
    "_validSetup_",
    "_validOlvaris_",
    "_validKestrand_",
    "_settingsPath_",
    "_dataSourcesPath_",
    "_CultureInfo_",
    "_exePath_",
    "_dllPath_",
    "_Dodiz_",
    "_Norvex_",
    "_dlls_",
    "_Solution_",
    "_dataPath_",
    "_projectPath_",
    "_Application_",
    "_commandController_",
    "_tempDirectory_",
)

# Modules brennic_core imports that a machine may lack; without them the package imports all the same.
BRIDGE_MODULES = ("clr", "pythoncom")

_bridge_error = None    # the ModuleNotFoundError of importing brennic_core, when a bridge module is missing

try:
    from . import brennic_core
except ModuleNotFoundError as error:
    if (error.name or "").partition(".")[0] not in BRIDGE_MODULES:
        raise
    _bridge_error = error
    __all__ = ["brennic_core"] + list(EXPORTS)
else:
    for _name in EXPORTS:
        globals()[_name] = getattr(brennic_core, _name)
    del _name
    __all__ = ["BrennicModule", "brennic_core"] + [
        name for name in dir(brennic_core) if callable(getattr(brennic_core, name))
        and getattr(getattr(brennic_core, name), "__module__", None) == brennic_core.__name__
        and name != "BrennicModule"
    ]

# The package's own helpers -> the submodule defining each, imported on first use; they work without
# the bridge modules until they reach brennic_core.
HELPERS = {
    "use_logging": "messages",
    "use_print": "messages",
    "solved": "solution",
    "NoSolution": "solution",
    "check_installation": "_check",
    "Finding": "_check",
}
__all__ += list(HELPERS)


def _raise_unavailable():
    """Raise, for a use of the module, the ModuleNotFoundError of the missing bridge module."""
    missing = _bridge_error.name
    what = "Python-.NET bridge 'clr'" if missing == "clr" else "'%s' module" % missing
    raise ModuleNotFoundError(
        "brennic_computer cannot work in this Python: its module brennic_core needs %r, which is not "
        "installed (%s). Install the %s for this Python; `python -m brennic_computer check <installation>` "
        "lists everything else setup needs." % (missing, _bridge_error, what),
        name=missing) from _bridge_error


class _Package(_types.ModuleType):
    def __getattr__(self, name):
        if name in HELPERS:
            return getattr(_importlib.import_module("." + HELPERS[name], __name__), name)
        if _bridge_error is not None and (name in EXPORTS or name in STATE_GLOBALS or name == "brennic_core"):
            _raise_unavailable()
        if name in STATE_GLOBALS:
            return getattr(brennic_core, name)
        raise AttributeError(f"module {self.__name__!r} has no attribute {name!r}")

    def __setattr__(self, name, value):
        if name in STATE_GLOBALS:
            if _bridge_error is not None:
                _raise_unavailable()
            setattr(brennic_core, name, value)
        else:
            super().__setattr__(name, value)

    def __dir__(self):
        names = set(super().__dir__()) | set(HELPERS)
        if _bridge_error is None:
            names |= set(STATE_GLOBALS)
        return sorted(names)


_sys.modules[__name__].__class__ = _Package
