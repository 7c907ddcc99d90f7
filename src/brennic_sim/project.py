"""Brennic.Olvaris.Project: the project view model and the study objects it hands out.

A project is a directory holding its project file and one folder per study. The project file is
named after the directory's last component without its last extension ("Plant" and "Plant.A" both
give "Plant.project"; a path ending in a separator gives ".project"). It is UTF-8 JSON:

    {"Format": "BRENNIC-SIM-PROJECT", "Version": 1, "Name": "Plant", "Description": "",
     "NextStudyId": 3,
     "Studies": [{"Id": 1, "Name": "S1", "Kind": "Olvaris", "Position": {"X": 810.0, "Y": 340.0}},
                 {"Id": 2, "Name": "S2", "Kind": "Kestrand", "Position": {"X": 0.0, "Y": 0.0}}]}

The studies keep the order in which they were made. A study's folder is "Studies/<Id>" inside the
project directory: ids are never reused, so renaming a study leaves its folder alone.

Every change is written to the project file before the member returns (write to a temporary file,
then replace), so a view model made later sees it. The current study lives in the view model only:
a loaded project has none until SetCurrentStudy; creating, adding or duplicating a study makes the
new one current; deleting the current study leaves none.

Refusals: the last study of a project cannot be deleted (InvalidOperationException); a rename to an
empty, blank or taken name keeps the old name and returns False.
"""

import json
import os
import shutil

from . import dotnet
from ._host import host
from .dotnet import is_string, require
from .sdk import BrennicModule
from .system import Point

__all__ = ["ProjectViewModel", "StudyModel"]

PROJECT_FORMAT = "BRENNIC-SIM-PROJECT"
PROJECT_VERSION = 1
PROJECT_EXTENSION = ".project"
STUDIES_FOLDER = "Studies"
COPY_SUFFIX = " - Copy"


def project_filename(project_directory):
    """The project file of `project_directory`, by the application's naming rule."""
    base = os.path.splitext(os.path.basename(project_directory))[0]
    return os.path.join(project_directory, base + PROJECT_EXTENSION)


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _blank(name):
    return name.strip() == ""


def _make_point(x, y):
    # A point made by the host itself, not a constructor call of the script's.
    point = Point.__new__(Point)
    point.X = float(x)
    point.Y = float(y)
    return point


class StudyModel:
    """A study of a project, as its view model holds it: renaming through the view model shows here."""

    def __init__(self, *args):
        raise TypeError("studies are made by ProjectViewModel, not constructed")

    @classmethod
    def _make(cls, owner, study_id, name, kind, x, y):
        study = cls.__new__(cls)
        study._owner = owner
        study._id = study_id
        study._name = name
        study._kind = kind          # the BrennicModule member's name
        study._x = float(x)
        study._y = float(y)
        return study

    @property
    def Id(self) -> int:
        return self._id

    @property
    def Name(self) -> str:
        return self._name

    @property
    def Kind(self) -> BrennicModule:
        return BrennicModule[self._kind]

    @property
    def Position(self) -> Point:
        return _make_point(self._x, self._y)

    @property
    def Directory(self) -> str:
        """The study's own folder inside the project directory."""
        return self._owner._study_directory(self._id)

    def _document(self):
        return {"Id": self._id, "Name": self._name, "Kind": self._kind,
                "Position": {"X": self._x, "Y": self._y}}

    def __repr__(self):
        return "<StudyModel %r %s (%g, %g)>" % (self._name, self._kind, self._x, self._y)


class ProjectViewModel:
    """Opens or creates one project and acts on its studies; see the module text for the file layout."""

    def __init__(self, owner):
        host.enter("ProjectViewModel", owner)
        self._owner = owner
        self._filename = None
        self._name = None
        self._description = ""
        self._next_id = 1
        self._studies = []
        self._current = None

    # -- plain reads (not host calls the scripting module makes) ----------------------------------
    @property
    def ProjectFilename(self) -> str:
        return self._filename

    @property
    def Name(self) -> str:
        return self._name

    @property
    def Description(self) -> str:
        return self._description

    @property
    def Studies(self) -> "StudyModel[]":
        return tuple(self._studies)

    @property
    def CurrentStudy(self) -> "StudyModel":
        return self._current

    # -- project ----------------------------------------------------------------------------------
    def CreateNewProject(self, projectDirectory, point, description, studyName, module):
        member = "ProjectViewModel.CreateNewProject"
        require(is_string(projectDirectory) and isinstance(point, Point) and is_string(description)
                and is_string(studyName) and isinstance(module, BrennicModule),
                member, projectDirectory, point, description, studyName, module)
        host.enter(member, projectDirectory, point, description, studyName, module)
        if projectDirectory is None:
            raise dotnet.ArgumentNullException("projectDirectory")
        kind = module.name
        _check_new_name(studyName)
        if not os.path.isdir(projectDirectory):
            raise dotnet.DirectoryNotFoundException(
                "Could not find a part of the path '%s'." % projectDirectory)
        filename = project_filename(projectDirectory)
        if os.path.exists(filename):
            raise dotnet.IOException("The project file '%s' already exists." % filename)

        self._filename = os.path.abspath(filename)
        self._name = os.path.splitext(os.path.basename(filename))[0]
        self._description = description or ""
        self._next_id = 1
        self._studies = []
        self._current = None
        try:
            study = self._add_study(studyName, kind, point.X, point.Y)
        except BaseException:
            self._filename = self._name = None      # nothing is open after a failed creation
            self._studies = []
            raise
        self._current = study
        return host.result(member, None)

    def LoadFromFile(self, path):
        member = "ProjectViewModel.LoadFromFile"
        require(is_string(path), member, path)
        host.enter(member, path)
        if path is None:
            raise dotnet.ArgumentNullException("path")
        document = read_project_file(path)
        self._filename = os.path.abspath(path)
        self._name = document["Name"]
        self._description = document["Description"]
        self._next_id = document["NextStudyId"]
        self._studies = [StudyModel._make(self, entry["Id"], entry["Name"], entry["Kind"],
                                          entry["Position"]["X"], entry["Position"]["Y"])
                         for entry in document["Studies"]]
        self._current = None
        return host.result(member, None)

    # -- studies ----------------------------------------------------------------------------------
    def GetStudy(self, name):
        member = "ProjectViewModel.GetStudy"
        require(is_string(name), member, name)
        host.enter(member, name)
        return host.result(member, self._find(name))

    def AddEmptyStudy(self, point, module, name):
        member = "ProjectViewModel.AddEmptyStudy"
        require(isinstance(point, Point) and isinstance(module, BrennicModule) and is_string(name),
                member, point, module, name)
        host.enter(member, point, module, name)
        kind = module.name
        self._require_project()
        _check_new_name(name)
        if self._find(name) is not None:
            raise dotnet.ArgumentException("The project already has a study named '%s'." % name)
        study = self._add_study(name, kind, point.X, point.Y)
        self._current = study
        return host.result(member, study)

    def SetCurrentStudy(self, name):
        member = "ProjectViewModel.SetCurrentStudy"
        require(is_string(name), member, name)
        host.enter(member, name)
        self._require_project()
        study = self._find(name)
        if study is None:
            raise dotnet.ArgumentException("The project has no study named '%s'." % name)
        self._current = study
        return host.result(member, None)

    def GetCurrentStudyName(self):
        member = "ProjectViewModel.GetCurrentStudyName"
        host.enter(member)
        return host.result(member, self._current.Name if self._current is not None else None)

    def DeleteCurrentStudy(self):
        member = "ProjectViewModel.DeleteCurrentStudy"
        host.enter(member)
        study = self._require_current()
        if len(self._studies) == 1:
            raise dotnet.InvalidOperationException(
                "The study '%s' is the last one of the project and cannot be deleted." % study.Name)
        index = self._studies.index(study)
        del self._studies[index]
        try:
            self._write()
        except BaseException:
            self._studies.insert(index, study)
            raise
        self._current = None
        # The project file no longer names the study; its folder is only left-over data now.
        shutil.rmtree(study.Directory, ignore_errors=True)
        return host.result(member, None)

    def DuplicateCurrentStudy(self):
        member = "ProjectViewModel.DuplicateCurrentStudy"
        host.enter(member)
        source = self._require_current()
        copy = self._add_study(self._copy_name(source.Name), source._kind, source._x, source._y, source)
        self._current = copy
        return host.result(member, copy)

    def RenameCurrentStudy(self, name):
        """Rename the current study; an empty, blank or taken name keeps the old one and gives False."""
        member = "ProjectViewModel.RenameCurrentStudy"
        require(is_string(name), member, name)
        host.enter(member, name)
        if name is None:
            raise dotnet.ArgumentNullException("name")
        study = self._require_current()
        if name == study.Name:
            return host.result(member, True)
        if _blank(name) or self._find(name) is not None:
            return host.result(member, False)
        old_name, study._name = study._name, name
        try:
            self._write()
        except BaseException:
            study._name = old_name
            raise
        return host.result(member, True)

    # -- internals ----------------------------------------------------------------------------------
    def _find(self, name):
        return next((study for study in self._studies if study.Name == name), None)

    def _require_project(self):
        if self._filename is None:
            raise dotnet.InvalidOperationException("No project is open.")

    def _require_current(self):
        self._require_project()
        if self._current is None:
            raise dotnet.InvalidOperationException("No study is current.")
        return self._current

    def _add_study(self, name, kind, x, y, source=None):
        """Append a study with a folder of its own (a copy of `source`'s when given) and write the
        project; on failure nothing of it is left behind."""
        study = StudyModel._make(self, self._next_id, name, kind, x, y)
        target = study.Directory
        if os.path.exists(target):
            raise dotnet.IOException("The study folder '%s' already exists." % target)
        try:
            if source is not None and os.path.isdir(source.Directory):
                shutil.copytree(source.Directory, target)
            else:
                os.makedirs(target)
        except OSError as exc:
            shutil.rmtree(target, ignore_errors=True)
            raise dotnet.io_error(exc, target) from None
        self._studies.append(study)
        self._next_id += 1
        try:
            self._write()
        except BaseException:
            self._studies.remove(study)
            self._next_id -= 1
            shutil.rmtree(target, ignore_errors=True)
            raise
        return study

    def _copy_name(self, name):
        candidate = name + COPY_SUFFIX
        number = 2
        while self._find(candidate) is not None:
            candidate = "%s%s (%d)" % (name, COPY_SUFFIX, number)
            number += 1
        return candidate

    def _study_directory(self, study_id):
        return os.path.join(os.path.dirname(self._filename), STUDIES_FOLDER, str(study_id))

    def _document(self):
        return {"Format": PROJECT_FORMAT, "Version": PROJECT_VERSION, "Name": self._name,
                "Description": self._description, "NextStudyId": self._next_id,
                "Studies": [study._document() for study in self._studies]}

    def _write(self):
        path = self._filename
        temporary = path + ".saving"
        try:
            with open(temporary, "w", encoding="utf-8", newline="\n") as stream:
                json.dump(self._document(), stream, indent=2, ensure_ascii=False)
                stream.write("\n")
            os.replace(temporary, path)
        except OSError as exc:
            raise dotnet.io_error(exc, path) from None

    def __repr__(self):
        if self._filename is None:
            return "<ProjectViewModel (no project)>"
        return "<ProjectViewModel %s studies=%r current=%r>" % (
            self._filename, [study.Name for study in self._studies],
            self._current.Name if self._current is not None else None)


def _check_new_name(name):
    if name is None or _blank(name):
        raise dotnet.ArgumentException("A study name cannot be empty.")


def read_project_file(path):
    """The validated document of a project file; System.IO exceptions for a missing or damaged file."""
    try:
        with open(path, "rb") as stream:
            raw = stream.read()
    except OSError as exc:
        raise dotnet.io_error(exc, path) from None

    def damaged(reason):
        return dotnet.InvalidDataException("'%s' is not a valid project file: %s." % (path, reason))

    try:
        document = json.loads(raw.decode("utf-8"))
    except ValueError:
        raise damaged("unreadable content") from None
    if not isinstance(document, dict) or document.get("Format") != PROJECT_FORMAT:
        raise damaged("format marker missing")
    if document.get("Version") != PROJECT_VERSION:
        raise damaged("unsupported version %r" % (document.get("Version"),))
    if not isinstance(document.get("Name"), str) or not isinstance(document.get("Description"), str):
        raise damaged("bad name or description")
    next_id, studies = document.get("NextStudyId"), document.get("Studies")
    if not isinstance(next_id, int) or isinstance(next_id, bool):
        raise damaged("bad study counter")
    if not isinstance(studies, list) or not studies:
        raise damaged("no studies")
    names, ids = set(), set()
    for entry in studies:
        if not _valid_study_entry(entry) or entry["Id"] >= next_id:
            raise damaged("bad study entry %r" % (entry,))
        if entry["Name"] in names or entry["Id"] in ids:
            raise damaged("study %r is listed twice" % (entry["Name"],))
        names.add(entry["Name"])
        ids.add(entry["Id"])
    return document


def _valid_study_entry(entry):
    if not isinstance(entry, dict):
        return False
    study_id, name, kind, position = (entry.get(key) for key in ("Id", "Name", "Kind", "Position"))
    return (isinstance(study_id, int) and not isinstance(study_id, bool) and study_id >= 1
            and isinstance(name, str) and not _blank(name)
            and kind in BrennicModule.__members__
            and isinstance(position, dict) and _is_number(position.get("X")) and _is_number(position.get("Y")))
