# Type stubs of the native module brennic_core.
#
# Every parameter is positional-or-keyword and required, as the module parses
# them. Objects of the host application (models, commands, studies, solutions,
# the host SDK's own BrennicModule members) come through the `clr` bridge and
# are typed Any. Docstrings are the functions' help texts.

import ctypes as ctypes
import json as json
import os as os
import shutil as shutil
import tempfile as tempfile
import threading as threading
import types
import uuid as uuid
from enum import Enum as Enum
from typing import Any, Protocol, type_check_only

from typing_extensions import TypeAlias

clr: types.ModuleType
pythoncom: types.ModuleType

_StrPath: TypeAlias = str | os.PathLike[str]
# A host Model object (namespace Brennic.Olvaris.Core).
_Tarnel: TypeAlias = Any
# A member of the host SDK's enumeration BrennicModule (namespace Brennic.SDK),
# not of the module's own BrennicModule below.
_HostModuleKind: TypeAlias = Any
# The host's Solution object of a successful run.
_Solution: TypeAlias = Any
# A host CustomCommand object.
_Command: TypeAlias = Any
# A study object of the host's project view model.
_Study: TypeAlias = Any

@type_check_only
class _SettingsDocument(Protocol):
    """A parsed settings file: what json.load gives, or anything subscriptable the same way."""

    def __getitem__(self, key: str, /) -> Any: ...

class BrennicModule(Enum):
    All = -1
    Olvaris = 0
    Kestrand = 1

# State globals (read by name at each use; assignments from outside are seen by the next call).
_validSetup_: bool
_validOlvaris_: bool
_validKestrand_: bool
_settingsPath_: _StrPath
_dataSourcesPath_: _StrPath
_CultureInfo_: Any | None
_exePath_: _StrPath | None
_dllPath_: str | None
_Dodiz_: str | None
_Norvex_: str | None
_dlls_: list[_StrPath]
_Solution_: _Solution | None
_dataPath_: str | None
_projectPath_: str | None
_Application_: Any | None
_commandController_: Any | None
_tempDirectory_: str | None

def setup_brennic_computer(olvaris_installation_directory: _StrPath, brennicModule: BrennicModule) -> bool:
    r"""setup_brennic_computer(olvaris_installation_directory, brennicModule)

    Setup the Brennic Computer by defining its installation's directory and the module to use.
    Example : 

       import brennic_computer as cc
       valid = cc.setup_brennic_computer("C:\Program Files\Brennic\Olvaris 20XX.Y", cc.BrennicModule.Olvaris)

    brennicModule can be:
    - cc.BrennicModule.All
    - cc.BrennicModule.Olvaris
    - cc.BrennicModule.Kestrand"""

def load_dll(dllname: _StrPath) -> None:
    """load_dll(dllname)

    Load a .NET DLL from assembly name."""

def load_dll_c(dllname: _StrPath) -> None:
    """load_dll_c(dllname)

    Load a C++ DLL from name.
    For internal use only."""

def FindSolverPaths(settings: _SettingsDocument) -> tuple[Any, Any]:
    """FindSolverPaths(settings)

    Return the path of Dodiz solver and Norvex solver in the current settings json object.
    None if not defined."""

def FindDataProjectPaths(dataSources: _SettingsDocument) -> tuple[Any, Any]:
    """FindDataProjectPaths(dataSources)

    Return the path of the datas and of the projets in the current settings json object."""

def loadTarnel(tarnelFilename: str) -> _Tarnel | None:
    """loadTarnel(tarnelFilename)

    Load a tarneL based on its filename.
    Return the tarneL class if exists. None otherwise."""

def saveTarnel(tarnel: _Tarnel | None, tarnelFilename: str) -> None:
    """saveTarnel(tarnel, tarnelFilename)

    Save the tarnel with its filename. It will also save a fre file with the same name."""

def getTarnel(directory: _StrPath) -> str:
    """getTarnel(directory)

    Return the first tarnel filename in the directory or empty string if doesn't exist."""

def createTarnel(module: _HostModuleKind) -> _Tarnel:
    """createTarnel(module)

    For internal use."""

def createPipingTarnel() -> _Tarnel:
    """createPipingTarnel()

    Return an empty piping model with layer 0."""

def createStructureTarnel() -> _Tarnel:
    """createStructureTarnel()

    Return an empty piping model with layer 0."""

def solve(filename: str, solvername: str, sandbox: bool) -> _Solution | None:
    """solve(filename, solvername, sandbox)

    Solve a piping/structure tarneL with use of a solver in a sandbox or not.
    solvername can be 'Dodiz' or 'Norvex'.
    The path of the selected solver must exist in Olvaris's settings.
    Return a Solution object or None if invalid filename or solvername."""

def disposeSolution() -> None:
    """disposeSolution()

    Close the solution file and free the memory."""

def solvePipingModel(tarnel: _Tarnel | None, tarnelFilename: str, solvername: str, directory: _StrPath) -> _Solution | None:
    """solvePipingModel(tarnel, tarnelFilename, solvername, directory)

    Solve a piping tarneL with use of a solver.
    solvername can be 'Dodiz' or 'Norvex'.
    The path of the selected solver must exist in Olvaris's settings.
    Return a Solution object."""

def solveStructureModel(tarnel: _Tarnel | None, tarnelFilename: str, directory: _StrPath) -> _Solution | None:
    """solveStructureModel(tarnel, tarnelFilename, directory)

    Solve a structure tarneL with use of a Dodiz solver.
    The path of Dodiz solver must exist in Olvaris's settings.
    Return a Solution object."""

def _NorvexSolve(tarnel: _Tarnel, tarnelFilename: str, directory: _StrPath) -> None:
    """_NorvexSolve(tarnel, tarnelFilename, directory)

    Private method.
    Solve a tarnel with Norvex solver in directory.
    Global _Norvex_ path exists.
    Fill the global variable _Solution_ """

def _DodizSolve(tarnel: _Tarnel, tarnelFilename: str, directory: _StrPath) -> None:
    """_DodizSolve(tarnel, tarnelFilename, directory)

    Private method.
    Solve a tarnel with Dodiz solver in directory.
    Global _Dodiz_ path exists.
    Fill the global variable _Solution_ """

def find_first_file(directory: _StrPath, ext: str | tuple[str, ...]) -> str:
    """find_first_file(directory, ext)

    Return the first file with extension = ext in directory or empty string if not exists."""

def copyDirectoryToTemp(directory: _StrPath) -> str:
    """copyDirectoryToTemp(directory)

    Return a unic temporary directory with all the content of directory.
    Return an empty string if a problem occurs."""

def inspectClass(instance: Any, indent: bool) -> str:
    """inspectClass(instance, indent)

    Return a json structure with all properties and public method of an instance or a class.
    indent = True for indented json"""

def findNameSpaceAndAssembly(className: str) -> tuple[Any, Any]:
    """findNameSpaceAndAssembly(className)

    Return the c# namespace and assembly of a className.
    Return None if doesn't exists in Olvaris installation."""

def writeFreFile(tarnel: _Tarnel, tarnelFilename: _StrPath) -> None:
    """writeFreFile(tarnel, tarnelFilename)

    Write the fre file corresponding to the tarnel in the directory with respect of the settings."""

def createCommand(commandName: str, tarnel: _Tarnel) -> _Command:
    """createCommand(commandName, tarnel)

    Create a custom command based on its name."""

def executeCommand(command: _Command) -> None:
    """executeCommand(command)

    Execute the custom command on current tarneL. You need to save the tarneL manually!"""

def addProjectFolder(directory: _StrPath, folderName: _StrPath) -> str:
    """addProjectFolder(directory, folderName)

    Add a project folder in directory. Return the folder path or an empty string if already exist or problem."""

def removeProjectFolder(folderDirectory: _StrPath) -> None:
    """removeProjectFolder(folderDirectory)

    Try to remove a folder by its path."""

def addProject(
    directory: _StrPath,
    projectName: _StrPath,
    studyName: str,
    screenWidth: float,
    screenheight: float,
    module: _HostModuleKind,
) -> str:
    """addProject(directory, projectName, studyName, screenWidth, screenheight, module)

    For internal use."""

def addPipingProject(directory: _StrPath, projectName: _StrPath, studyName: str, screenWidth: float, screenheight: float) -> str:
    """addPipingProject(directory, projectName, studyName, screenWidth, screenheight)

    Add a project (projectName) with a piping study (studyName). Return the project directory if succed, empty string otherwise."""

def addStructureProject(directory: _StrPath, projectName: _StrPath, studyName: str, screenWidth: float, screenheight: float) -> str:
    """addStructureProject(directory, projectName, studyName, screenWidth, screenheight)

    Add a project (projectName) with a structure study (studyName). Return the project directory if succed, empty string otherwise."""

def removeProject(projectDirectory: _StrPath) -> None:
    """removeProject(projectDirectory)

    Try to remove a project by its path."""

def addStudy(projectDirectory: _StrPath, studyName: str, screenWidth: float, screenheight: float, module: _HostModuleKind) -> _Study | None:
    """addStudy(projectDirectory, studyName, screenWidth, screenheight, module)

    For internal use."""

def addPipingStudy(projectDirectory: _StrPath, studyName: str, screenWidth: float, screenheight: float) -> _Study | None:
    """addPipingStudy(projectDirectory, studyName, screenWidth, screenheight)

    Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or None otherwise."""

def addStructureStudy(projectDirectory: _StrPath, studyName: str, screenWidth: float, screenheight: float) -> _Study | None:
    """addStructureStudy(projectDirectory, studyName, screenWidth, screenheight)

    Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or None otherwise."""

def removeStudy(projectDirectory: _StrPath, studyName: str) -> None:
    """removeStudy(projectDirectory, studyName)

    Try to delete the study (studyName) in project (projectDirectory). There must be at least one study in the project."""

def duplicateStudy(projectDirectory: _StrPath, studyName: str, copyStudyName: str) -> None:
    """duplicateStudy(projectDirectory, studyName, copyStudyName)

    Duplicate a study (studyName) in project (projectDirectory). The duplicated study will have copyStudyName as name if possible."""
