"""The 35 functions of brennic_core written as a plain Python script, for the
benchmark: the steps a script author would write, globals and module functions
read from this module's namespace as Python does. The benchmark runs this file
as it is and compiled with Cython; the module is measured against both.
"""

from enum import Enum
import os
import clr
import ctypes
import pythoncom
import json
import threading
import shutil
import tempfile
import uuid


class BrennicModule(Enum):
    All = -1
    Olvaris = 0
    Kestrand = 1


_validSetup_ = False
_validOlvaris_ = False
_validKestrand_ = False
_settingsPath_ = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
_dataSourcesPath_ = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"
_CultureInfo_ = None
_exePath_ = None
_dllPath_ = None
_Dodiz_ = None
_Norvex_ = None
_dlls_ = []
_Solution_ = None
_dataPath_ = None
_projectPath_ = None
_Application_ = None
_commandController_ = None
_tempDirectory_ = None

_INVALID_SETUP = ("Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' "
                  "and set up with Olvaris installation directory.")


def setup_brennic_computer(olvaris_installation_directory, brennicModule):
    global _CultureInfo_, _exePath_, _dllPath_, _Dodiz_, _Norvex_, _dataPath_, _projectPath_
    global _validSetup_, _Application_, _commandController_, _validOlvaris_, _validKestrand_
    clr.AddReference("mscorlib")
    from System.Globalization import CultureInfo
    from System.Threading import Thread
    _CultureInfo_ = CultureInfo("en-US")
    Thread.CurrentThread.CurrentCulture = _CultureInfo_
    Thread.CurrentThread.CurrentUICulture = _CultureInfo_
    for path in (olvaris_installation_directory, _settingsPath_, _dataSourcesPath_):
        if not os.path.exists(path):
            raise FileNotFoundError("The directory '" + format(path) + "' does not exist.")
    _exePath_ = olvaris_installation_directory
    _dllPath_ = os.path.join(olvaris_installation_directory, "Extensions")
    with open(_settingsPath_, "r", encoding="utf-8") as f:
        settings = json.load(f)
    _Dodiz_, _Norvex_ = FindSolverPaths(settings)
    with open(_dataSourcesPath_, "r", encoding="utf-8") as f:
        dataSources = json.load(f)
    _dataPath_, _projectPath_ = FindDataProjectPaths(dataSources)
    _validSetup_ = False
    if os.path.exists(_dllPath_):
        _validSetup_ = True
        load_dll("Brennic.SDK.dll")
        from Brennic.SDK import BrennicApplication
        _Application_ = BrennicApplication()
        load_dll("Brennic.Olvaris.Core.dll")
        from Brennic.Olvaris.Core import CommandController
        _commandController_ = CommandController()
        _commandController_.SetApplication(_Application_)
        _validOlvaris_ = True
        _validKestrand_ = True
    return _validSetup_


def _component_path(dllname):
    path = os.path.join(_dllPath_, dllname)
    if os.path.exists(path):
        return path
    path = os.path.join(_exePath_, dllname)
    if os.path.exists(path):
        return path
    raise FileNotFoundError("DLL '" + format(dllname) + "' not found.")


def load_dll(dllname):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    if dllname in _dlls_:
        return None
    clr.AddReference(_component_path(dllname))
    _dlls_.append(dllname)
    print(format(dllname) + " loaded")


def load_dll_c(dllname):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    if dllname in _dlls_:
        return None
    ctypes.CDLL(_component_path(dllname))
    _dlls_.append(dllname)
    print(format(dllname) + " loaded")


def _find_solver_path(settings, familyName, settingName):
    value = None
    for family in settings["Families"]:
        if family["Name"] == familyName:
            for subFamily in family["SubFamilies"]:
                if subFamily["Name"] == "PATH":
                    for setting in subFamily["Settings"]:
                        if setting["Name"] == settingName:
                            value = setting["Value"]
    return value


def FindSolverPaths(settings):
    dodiz = _find_solver_path(settings, "DODIZ", "WINDOWS SOLVER PATH")
    norvex = _find_solver_path(settings, "NORVEX", "SOLVER PATH")
    if dodiz == "":
        dodiz = None
    if norvex == "":
        norvex = None
    return dodiz, norvex


def FindDataProjectPaths(dataSources):
    return dataSources["CurrentDatasDirectory"], dataSources["CurrentProjectsDirectory"]


def loadTarnel(tarnelFilename):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    if not os.path.exists(tarnelFilename):
        return None
    load_dll("Brennic.SDK.dll")
    load_dll("Brennic.Helper.dll")
    load_dll("Brennic.Olvaris.Core.dll")
    from Brennic.Olvaris.Core import Model
    tarnel = Model()
    try:
        tarnel.LoadFromFile(tarnelFilename)
        return tarnel
    except Exception:
        return None


def saveTarnel(tarnel, tarnelFilename):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    if tarnel == None:  # noqa: E711 (an equality test, as the module makes it)
        return None
    tarnel.SaveToFile(tarnelFilename)
    writeFreFile(tarnel, tarnelFilename)


def getTarnel(directory):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    return find_first_file(directory, ".tarnel")


def createTarnel(module):
    load_dll("Brennic.Helper.dll")
    load_dll("Brennic.Olvaris.Core.dll")
    from Brennic.Olvaris.Core import Model, Layer
    tarnel = Model(module)
    layer0 = Layer("0")
    tarnel.Layers.Add(layer0)
    return tarnel


def createPipingTarnel():
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return createTarnel(BrennicModule.Olvaris)


def createStructureTarnel():
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return createTarnel(BrennicModule.Kestrand)


def solve(filename, solvername, sandbox):
    global _tempDirectory_
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    if not os.path.exists(filename):
        print("Invalid filename")
        return None
    disposeSolution()
    tarnelFilename = filename
    modelDirectory = os.path.dirname(filename) or os.curdir
    frefilename = os.path.splitext(filename)[0] + ".fre"
    if not os.path.exists(frefilename):
        frefilename = os.path.join(os.path.dirname(filename), "conception.fre")
    thffile = find_first_file(modelDirectory, ".thf")
    if sandbox:
        directory = os.path.join(tempfile.gettempdir(), str(uuid.uuid4()))
    else:
        directory = modelDirectory
    if not os.path.exists(directory):
        os.makedirs(directory)
        tarnelFilename = os.path.join(directory, os.path.basename(filename))
        shutil.copy(filename, tarnelFilename)
        if os.path.exists(frefilename):
            shutil.copy(frefilename, os.path.join(directory, os.path.basename(frefilename)))
        if os.path.exists(thffile):
            shutil.copy(thffile, os.path.join(directory, os.path.basename(thffile)))
        _tempDirectory_ = directory
    tarnel = loadTarnel(tarnelFilename)
    if tarnel != None:  # noqa: E711
        load_dll("Brennic.Olvaris.Core.dll")
        from Brennic.Olvaris.Core import PipingCode, StructureCode
        if isinstance(tarnel.CalculationCode, PipingCode):
            solvePipingModel(tarnel, tarnelFilename, solvername, directory)
            return _Solution_
        if isinstance(tarnel.CalculationCode, StructureCode):
            solveStructureModel(tarnel, tarnelFilename, directory)
            return _Solution_
        return None
    print("Invalid tarnel")
    return None


def disposeSolution():
    global _Solution_
    if _Solution_ != None:  # noqa: E711
        _Solution_.Dispose()
        _Solution_ = None
    try:
        if _tempDirectory_ and os.path.isdir(_tempDirectory_):
            shutil.rmtree(_tempDirectory_)
    except Exception as e:
        print("Impossible to delete temp directory :", e)


def _run_worker(worker, tarnel, tarnelFilename, directory):
    sta_thread = threading.Thread(target=worker, args=(tarnel, tarnelFilename, directory))
    sta_thread.setDaemon(True)
    sta_thread.start()
    sta_thread.join()


def _is_model_of(tarnel, codeName):
    if tarnel == None:  # noqa: E711
        raise OSError("Invalid tarnel.")
    load_dll("Brennic.Olvaris.Core.dll")
    import Brennic.Olvaris.Core
    return isinstance(tarnel.CalculationCode, getattr(Brennic.Olvaris.Core, codeName))


def _solve_with_dodiz(tarnel, tarnelFilename, directory):
    if _Dodiz_ == None:  # noqa: E711
        return None
    load_dll("Brennic.SDK.dll")
    load_dll("Brennic.Helper.dll")
    load_dll("Brennic.Dodiz.Core.dll")
    _run_worker(_DodizSolve, tarnel, tarnelFilename, directory)
    return _Solution_


def solvePipingModel(tarnel, tarnelFilename, solvername, directory):
    global _Solution_
    if not (_validSetup_ and _validOlvaris_):
        raise OSError(_INVALID_SETUP)
    if not _is_model_of(tarnel, "PipingCode"):
        raise OSError("The tarnel is not a piping model.")
    _Solution_ = None
    if solvername == "Dodiz":
        return _solve_with_dodiz(tarnel, tarnelFilename, directory)
    if solvername == "Norvex":
        if _Norvex_ == None:  # noqa: E711
            return None
        load_dll("Brennic.SDK.dll")
        load_dll("Brennic.Norvex.Core.dll")
        _run_worker(_NorvexSolve, tarnel, tarnelFilename, directory)
        return _Solution_
    print("Invalid solver name. use 'Dodiz' or 'Norvex'.")
    return None


def solveStructureModel(tarnel, tarnelFilename, directory):
    global _Solution_
    if not (_validSetup_ and _validKestrand_):
        raise OSError(_INVALID_SETUP)
    if not _is_model_of(tarnel, "StructureCode"):
        raise OSError("The tarnel is not a structure model.")
    _Solution_ = None
    return _solve_with_dodiz(tarnel, tarnelFilename, directory)


def _in_com_apartment(run, tarnel, tarnelFilename, directory):
    global _Solution_
    _Solution_ = None
    pythoncom.CoInitialize()
    try:
        run(tarnel, tarnelFilename, directory)
    finally:
        pythoncom.CoUninitialize()


def _run_norvex(tarnel, tarnelFilename, directory):
    global _Solution_
    studyname = os.path.splitext(os.path.basename(tarnelFilename))[0]
    frefile = os.path.join(directory, studyname + ".fre")
    if not os.path.exists(frefile):
        frefile = os.path.join(directory, "conception.fre")
    if not os.path.exists(frefile):
        writeFreFile(tarnel, tarnelFilename)
    thffile = find_first_file(directory, ".thf")
    from Brennic.Norvex.Core import NorvexSolver
    from Brennic.Olvaris.Core import Solution
    solver = NorvexSolver(_Norvex_, tarnel, frefile, thffile)
    solver.IgnoreWarnings = True
    if solver.Run() == 0 and solver.GetAnalysisModel() != None:  # noqa: E711
        _Solution_ = Solution(None, solver)
    else:
        solver.Dispose()


def _run_dodiz(tarnel, tarnelFilename, directory):
    global _Solution_
    thffile = find_first_file(directory, ".thf")
    clr.AddReference("mscorlib")
    from System.Threading import Thread
    Thread.CurrentThread.CurrentCulture = _CultureInfo_
    Thread.CurrentThread.CurrentUICulture = _CultureInfo_
    from Brennic.Dodiz.Core import DodizSolver
    from Brennic.Olvaris.Core import Solution
    keepDistantModels = False
    solver = DodizSolver(_Dodiz_, tarnel, tarnelFilename, thffile, False)
    solver.IgnoreWarnings = True
    if solver.BuildAnalysisModel(keepDistantModels) < 0:
        solver.Dispose()
    elif solver.Run() == 0:
        _Solution_ = Solution(None, solver)
    else:
        solver.Dispose()


def _NorvexSolve(tarnel, tarnelFilename, directory):
    _in_com_apartment(_run_norvex, tarnel, tarnelFilename, directory)


def _DodizSolve(tarnel, tarnelFilename, directory):
    _in_com_apartment(_run_dodiz, tarnel, tarnelFilename, directory)


def find_first_file(directory, ext):
    for f in os.listdir(directory):
        if f.lower().endswith(ext) and os.path.isfile(os.path.join(directory, f)):
            return os.path.join(directory, f)
    return ""


def copyDirectoryToTemp(directory):
    tempDirectory = os.path.join(tempfile.gettempdir(), str(uuid.uuid4()))
    try:
        shutil.copytree(directory, tempDirectory, dirs_exist_ok=True)
        return tempDirectory
    except Exception:
        return ""


def inspectClass(instance, indent):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    load_dll("Brennic.Olvaris.Core.dll")
    from Brennic.SDK import BrennicClassInspector
    return BrennicClassInspector.ExportObjectToJson(instance, indent)


def findNameSpaceAndAssembly(className):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicClassInspector
    value = BrennicClassInspector.FindNamespaceAndAssemblyFromClassName(_dllPath_, className)
    if value == None:  # noqa: E711
        return None, None
    return value.Item1, value.Item2


def writeFreFile(tarnel, tarnelFilename):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.Olvaris.Core.dll")
    from Brennic.Olvaris.Core import NorvexLibrary
    NorvexLibraryFilename = os.path.join(_dllPath_, "Brennic.Norvex.lib")
    if not os.path.exists(NorvexLibraryFilename):
        raise OSError("Invalid setup! Brennic.Norvex.lib not found!")
    NorvexLibrary.Initialize(NorvexLibraryFilename)
    directory = os.path.dirname(tarnelFilename)
    studyname = os.path.splitext(os.path.basename(tarnelFilename))[0]
    frefile = os.path.join(directory, studyname + ".fre")
    if not os.path.exists(frefile):
        frefile = os.path.join(directory, "conception.fre")
    if os.path.exists(frefile):
        try:
            os.remove(frefile)
        except Exception:
            pass
    settingsController = _Application_.GetSettingsController()
    if settingsController == None:  # noqa: E711
        return None
    maxLength = int(settingsController.GetSettingValue("NORVEX", "MAX FIELD LENGTH"))
    s = settingsController.GetSettingValue("NORVEX", "ROTATION UNITS")
    rotationOption = 1 if s == "Degrees" else 2 if s == "Milliradians" else 0
    inlineRestraints = int(settingsController.GetSettingValue("NORVEX", "GENERATE RESTRAINTS INLINE")) == 1
    inlineDLCS = int(settingsController.GetSettingValue("NORVEX", "GENERATE DLCS INLINE")) == 1
    inlineINDI = int(settingsController.GetSettingValue("NORVEX", "GENERATE INDI INLINE")) == 1
    writeImperial = int(settingsController.GetSettingValue("OLVARIS", "USE IMPERIAL NOTATION")) == 1
    tarnel.WriteFreFile(frefile, None, maxLength, rotationOption, False, writeImperial,
                        inlineRestraints, inlineDLCS, inlineINDI, False, None, None)


def createCommand(commandName, tarnel):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.Olvaris.Core.dll")
    from Brennic.Olvaris.Core import CustomCommand
    _commandController_.model = tarnel
    command = CustomCommand(tarnel, commandName)
    command.NeedToReloadModelAfterCommand = False
    command.NeedToSaveModelAfterCommand = False
    return command


def executeCommand(command):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    _commandController_.AddCommand(command)


def _remove_tree(folderDirectory):
    if os.path.exists(folderDirectory) and os.path.isdir(folderDirectory):
        try:
            folder = os.path.abspath(folderDirectory)
            parentDirectory = os.path.dirname(folder)
            if parentDirectory != folder:
                os.chdir(parentDirectory)
                shutil.rmtree(folder)
        except Exception:
            pass


def addProjectFolder(directory, folderName):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    folder = os.path.join(directory, folderName)
    if os.path.exists(folder):
        return ""
    os.makedirs(folder)
    return folder


def removeProjectFolder(folderDirectory):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    _remove_tree(folderDirectory)


def _screen_point(Point, screenWidth, screenheight):
    x = (screenWidth - 300) / 2
    y = (screenheight - 400) / 2
    return Point(x, y)


def addProject(directory, projectName, studyName, screenWidth, screenheight, module):
    projectDirectory = os.path.join(directory, projectName)
    if os.path.exists(projectDirectory):
        return ""
    os.makedirs(projectDirectory)
    load_dll("Brennic.Olvaris.Project.dll")
    from Brennic.Olvaris.Project import ProjectViewModel
    from System.Windows import Point
    projectViewModel = ProjectViewModel(None)
    point = _screen_point(Point, screenWidth, screenheight)
    projectViewModel.CreateNewProject(projectDirectory, point, "", studyName, module)
    return projectDirectory


def addPipingProject(directory, projectName, studyName, screenWidth, screenheight):
    if not (_validSetup_ and _validOlvaris_):
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return addProject(directory, projectName, studyName, screenWidth, screenheight, BrennicModule.Olvaris)


def addStructureProject(directory, projectName, studyName, screenWidth, screenheight):
    if not (_validSetup_ and _validKestrand_):
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return addProject(directory, projectName, studyName, screenWidth, screenheight, BrennicModule.Kestrand)


def removeProject(projectDirectory):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    _remove_tree(projectDirectory)


def _project_file(projectDirectory):
    projectFilename = os.path.splitext(os.path.basename(projectDirectory))[0]
    return os.path.join(projectDirectory, projectFilename + ".project")


def addStudy(projectDirectory, studyName, screenWidth, screenheight, module):
    load_dll("Brennic.Olvaris.Project.dll")
    from Brennic.Olvaris.Project import ProjectViewModel
    from System.Windows import Point
    projectFilename = _project_file(projectDirectory)
    if not os.path.exists(projectFilename):
        return None
    projectViewModel = ProjectViewModel(None)
    projectViewModel.LoadFromFile(projectFilename)
    if not projectViewModel.GetStudy(studyName) == None:  # noqa: E711
        return None
    point = _screen_point(Point, screenWidth, screenheight)
    projectViewModel.AddEmptyStudy(point, module, studyName)
    return projectViewModel.GetStudy(studyName)


def addPipingStudy(projectDirectory, studyName, screenWidth, screenheight):
    if not (_validSetup_ and _validOlvaris_):
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return addStudy(projectDirectory, studyName, screenWidth, screenheight, BrennicModule.Olvaris)


def addStructureStudy(projectDirectory, studyName, screenWidth, screenheight):
    if not (_validSetup_ and _validKestrand_):
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.SDK.dll")
    from Brennic.SDK import BrennicModule
    return addStudy(projectDirectory, studyName, screenWidth, screenheight, BrennicModule.Kestrand)


def _open_study(projectDirectory, studyName):
    """The project's view model with `studyName` current, or None when there is no such study."""
    from Brennic.Olvaris.Project import ProjectViewModel
    projectFilename = _project_file(projectDirectory)
    if not os.path.exists(projectFilename):
        return None
    projectViewModel = ProjectViewModel(None)
    projectViewModel.LoadFromFile(projectFilename)
    if not projectViewModel.GetStudy(studyName) != None:  # noqa: E711
        return None
    projectViewModel.SetCurrentStudy(studyName)
    return projectViewModel


def removeStudy(projectDirectory, studyName):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.Olvaris.Project.dll")
    projectViewModel = _open_study(projectDirectory, studyName)
    if projectViewModel is not None:
        projectViewModel.DeleteCurrentStudy()


def duplicateStudy(projectDirectory, studyName, copyStudyName):
    if not _validSetup_:
        raise OSError(_INVALID_SETUP)
    load_dll("Brennic.Helper.dll")
    load_dll("Brennic.Olvaris.Project.dll")
    projectViewModel = _open_study(projectDirectory, studyName)
    if projectViewModel is not None:
        projectViewModel.DuplicateCurrentStudy()
        newStudyName = projectViewModel.GetCurrentStudyName()
        projectViewModel.SetCurrentStudy(newStudyName)
        projectViewModel.RenameCurrentStudy(copyStudyName)
