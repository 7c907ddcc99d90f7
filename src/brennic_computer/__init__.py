"""Scripting interface to the Brennic engineering application.

The work is done by the native module :mod:`brennic_computer.brennic_core`;
this package re-exports its functions and :class:`BrennicModule`, and reads
and writes the module's state globals (``_validSetup_``, ``_settingsPath_``,
...) live, so ``cc._validSetup_`` is always the current value and
``cc._settingsPath_ = path`` changes what setup reads.
"""

import sys as _sys
import types as _types

from . import brennic_core
from .brennic_core import (  # noqa: F401
    BrennicModule,
    setup_brennic_computer,
    load_dll,
    load_dll_c,
    FindSolverPaths,
    FindDataProjectPaths,
    loadTarnel,
    saveTarnel,
    getTarnel,
    createTarnel,
    createPipingTarnel,
    createStructureTarnel,
    solve,
    disposeSolution,
    solvePipingModel,
    solveStructureModel,
    _NorvexSolve,
    _DodizSolve,
    find_first_file,
    copyDirectoryToTemp,
    inspectClass,
    findNameSpaceAndAssembly,
    writeFreFile,
    createCommand,
    executeCommand,
    addProjectFolder,
    removeProjectFolder,
    addProject,
    addPipingProject,
    addStructureProject,
    removeProject,
    addStudy,
    addPipingStudy,
    addStructureStudy,
    removeStudy,
    duplicateStudy,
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

__all__ = ["BrennicModule", "brennic_core"] + [
    name for name in dir(brennic_core) if callable(getattr(brennic_core, name))
    and getattr(getattr(brennic_core, name), "__module__", None) == brennic_core.__name__
    and name != "BrennicModule"
]


class _Package(_types.ModuleType):
    def __getattr__(self, name):
        if name in STATE_GLOBALS:
            return getattr(brennic_core, name)
        raise AttributeError(f"module {self.__name__!r} has no attribute {name!r}")

    def __setattr__(self, name, value):
        if name in STATE_GLOBALS:
            setattr(brennic_core, name, value)
        else:
            super().__setattr__(name, value)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(STATE_GLOBALS))


_sys.modules[__name__].__class__ = _Package
