"""Checks what setup and the operations need from an installation, without calling the module.

`check_installation` returns one Finding per item: the installation and its "Extensions" folder,
each component file, both settings files and what setup reads in them, the solver paths, the data
and projects directories, and the `clr` / `pythoncom` modules. Problems say what to do about them.
Nothing here calls the module or changes its state.
"""

from __future__ import annotations

import importlib
import importlib.util
import json
import os
import sys
from typing import Any, List, NamedTuple, Optional, Tuple

OK = "OK"
ERROR = "ERROR"       # setup fails or refuses
WARNING = "WARNING"   # setup works, some operations will not

CORE_MODULE = "brennic_computer.brennic_core"
BRIDGE_MODULES = ("clr", "pythoncom")
DEFAULT_SETTINGS_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
DEFAULT_DATA_SOURCES_PATH = "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"
EXTENSIONS = "Extensions"
SOLVER_LIBRARY = "Brennic.Norvex.lib"

# Component file -> what needs it; setup fails without the two it loads itself.
ASSEMBLIES = (
    ("Brennic.SDK.dll", "setup"),
    ("Brennic.Helper.dll", "loadTarnel, solve, createPipingTarnel, createStructureTarnel, solving with Dodiz "
                           "and duplicateStudy"),
    ("Brennic.Olvaris.Core.dll", "setup"),
    ("Brennic.Olvaris.Project.dll", "the project and study functions"),
    ("Brennic.Norvex.Core.dll", "solving with Norvex"),
    ("Brennic.Dodiz.Core.dll", "solving with Dodiz"),
)
SOLVER_LIBRARY_USERS = "saveTarnel, writeFreFile and solving with Norvex when no .fre file is there"

# Solver -> (family, sub-family, setting) of its path in the main settings file, and what needs it.
SOLVERS = (
    ("Dodiz", ("DODIZ", "PATH", "WINDOWS SOLVER PATH"),
     "solving with Dodiz (structure models, and piping models with 'Dodiz')"),
    ("Norvex", ("NORVEX", "PATH", "SOLVER PATH"), "solving with Norvex (piping models)"),
)
DIRECTORIES = (("data directory", "CurrentDatasDirectory", "_dataPath_"),
               ("projects directory", "CurrentProjectsDirectory", "_projectPath_"))
REPAIR = "Repair the file, or let the application write it again"


# Exit status of the check command.
EXIT_OK = 0
EXIT_ERRORS = 1
EXIT_WARNINGS = 2


class Finding(NamedTuple):
    """One checked item: its status (OK, ERROR, WARNING), what was checked, and the outcome."""

    status: str
    subject: str
    message: str

    @property
    def ok(self) -> bool:
        return self.status == OK

    def line(self) -> str:
        return "%-7s %s: %s" % (self.status, self.subject, self.message)


def exit_status(findings: List[Finding]) -> int:
    """0 when every finding is OK, 1 when one is an ERROR, 2 when there are WARNINGs only."""
    statuses = {finding.status for finding in findings}
    if ERROR in statuses:
        return EXIT_ERRORS
    return EXIT_WARNINGS if WARNING in statuses else EXIT_OK


def module_settings_paths() -> Tuple[Any, Any]:
    """The settings files setup would read: the module's globals when the module is importable,
    else the application's fixed places."""
    core = sys.modules.get(CORE_MODULE)
    if core is None and all(module_present(name) for name in BRIDGE_MODULES):
        try:
            core = importlib.import_module(CORE_MODULE)
        except ImportError:
            core = None
    if core is None:
        return DEFAULT_SETTINGS_PATH, DEFAULT_DATA_SOURCES_PATH
    return (getattr(core, "_settingsPath_", DEFAULT_SETTINGS_PATH),
            getattr(core, "_dataSourcesPath_", DEFAULT_DATA_SOURCES_PATH))


def module_present(name: str) -> bool:
    """Whether `name` can be imported, without importing it."""
    if name in sys.modules:
        return sys.modules[name] is not None
    try:
        return importlib.util.find_spec(name) is not None
    except (ImportError, ValueError):
        return False


def check_installation(installation_directory: str, settings_path: Optional[str] = None,
                       data_sources_path: Optional[str] = None) -> List[Finding]:
    """What setup and the operations would meet with this installation, one Finding per item.

    The settings files checked are those setup would read (`brennic_computer._settingsPath_` and
    `_dataSourcesPath_`) unless given. Nothing of the module is called and nothing changes.
    """
    default_settings, default_data_sources = module_settings_paths()
    findings = check_folders(installation_directory)
    findings += check_main_settings(default_settings if settings_path is None else settings_path)
    findings += check_data_sources(default_data_sources if data_sources_path is None else data_sources_path)
    findings += [check_module(name) for name in BRIDGE_MODULES]
    return findings


def installations_inside(directory: str) -> List[str]:
    """The subfolders of `directory` that hold an Extensions folder."""
    try:
        names = sorted(os.listdir(directory))
    except OSError:
        return []
    return [os.path.join(directory, name) for name in names
            if os.path.isdir(os.path.join(directory, name, EXTENSIONS))]


def check_folders(directory: str) -> List[Finding]:
    subject = "installation folder"
    if not os.path.exists(directory):
        return [Finding(ERROR, subject, "'%s' does not exist; setup raises FileNotFoundError. Give the folder the "
                                        "application is installed in (the one holding 'Extensions')." % directory)]
    if not os.path.isdir(directory):
        return [Finding(ERROR, subject, "'%s' is a file, not a folder; setup returns False. Give the folder the "
                                        "application is installed in (the one holding 'Extensions')." % directory)]
    extensions = os.path.join(directory, EXTENSIONS)
    inside = [] if os.path.exists(extensions) else installations_inside(directory)
    if inside:
        return [Finding(ERROR, subject, "'%s' is not an installation but holds %s: %s. Give that folder "
                        "(the one holding 'Extensions') instead."
                        % (directory, "one" if len(inside) == 1 else "several",
                           ", ".join("'%s'" % path for path in inside)))]
    findings = [Finding(OK, subject, str(directory))]
    if not os.path.exists(extensions):
        findings.append(Finding(ERROR, "Extensions folder", "'%s' is missing; setup returns False and every "
                                "operation is refused. Repair the installation, or give the folder that holds "
                                "'Extensions'." % extensions))
    elif not os.path.isdir(extensions):
        findings.append(Finding(WARNING, "Extensions folder", "'%s' is a file, not a folder; nothing can be loaded "
                                "from it. Replace it with the application's Extensions folder." % extensions))
    else:
        findings.append(Finding(OK, "Extensions folder", extensions))

    for file_name, users in ASSEMBLIES:
        if os.path.exists(os.path.join(extensions, file_name)):
            findings.append(Finding(OK, file_name, "in Extensions"))
        elif os.path.exists(os.path.join(directory, file_name)):
            findings.append(Finding(OK, file_name, "in the installation folder"))
        else:
            findings.append(Finding(ERROR if users == "setup" else WARNING, file_name,
                                    "missing from Extensions and the installation folder; needed by %s "
                                    "(FileNotFoundError without it). Copy it into '%s' or repair the installation."
                                    % (users, extensions)))

    if os.path.exists(os.path.join(extensions, SOLVER_LIBRARY)):
        findings.append(Finding(OK, SOLVER_LIBRARY, "in Extensions"))
    else:
        where = ("only in the installation folder, but it is looked for in Extensions only"
                 if os.path.exists(os.path.join(directory, SOLVER_LIBRARY)) else "missing from Extensions")
        findings.append(Finding(WARNING, SOLVER_LIBRARY, "%s; needed by %s ('Invalid setup! %s not found!' "
                                "without it). Copy it into '%s'." % (where, SOLVER_LIBRARY_USERS, SOLVER_LIBRARY,
                                                                     extensions)))
    return findings


class Malformed(Exception):
    """The place in a settings document where setup's reading of it fails, and the error it raises."""

    def __init__(self, place: str, error_name: str) -> None:
        super().__init__(place, error_name)
        self.place = place
        self.error_name = error_name


def entry(container: Any, key: str, where: str) -> Any:
    """container[key], as setup reads it."""
    try:
        return container[key]
    except KeyError:
        raise Malformed('%s has no "%s"' % (where, key), "KeyError") from None
    except TypeError:
        raise Malformed("%s is not an object" % where, "TypeError") from None


def entries(value: Any, where: str) -> List[Any]:
    """The items of a list read by setup."""
    try:
        return list(value)
    except TypeError:
        raise Malformed("%s is not a list" % where, "TypeError") from None


def solver_path(document: Any, family_name: str, subfamily_name: str, setting_name: str) -> Any:
    """The solver path, walking the main settings as setup does: every matching setting is visited and
    the last one wins; a key is read only where the walk needs it."""
    value = None
    families = entries(entry(document, "Families", "the top level"), '"Families"')
    for index, family in enumerate(families, 1):
        if entry(family, "Name", 'entry %d of "Families"' % index) != family_name:
            continue
        family_place = 'family "%s"' % family_name
        for sub_index, subfamily in enumerate(entries(entry(family, "SubFamilies", family_place),
                                                      '"SubFamilies" of ' + family_place), 1):
            if entry(subfamily, "Name", 'sub-family %d of %s' % (sub_index, family_place)) != subfamily_name:
                continue
            subfamily_place = 'sub-family "%s" of %s' % (subfamily_name, family_place)
            settings = entries(entry(subfamily, "Settings", subfamily_place), '"Settings" of ' + subfamily_place)
            for setting_index, setting in enumerate(settings, 1):
                if entry(setting, "Name", "setting %d of %s" % (setting_index, subfamily_place)) == setting_name:
                    value = entry(setting, "Value", 'setting "%s" of %s' % (setting_name, subfamily_place))
    return value


def read_settings(path: str, subject: str, option: str, global_name: str) -> Tuple[Any, List[Finding]]:
    """(parsed document or None, findings): the file read as setup reads it (plain UTF-8, then JSON)."""
    if not os.path.exists(path):
        return None, [Finding(ERROR, subject, "'%s' does not exist; setup raises FileNotFoundError. Start the "
                              "application once so that it writes the file, or give its place with %s (and set "
                              "brennic_computer.%s to it before setup)." % (path, option, global_name))]
    try:
        with open(path, "r", encoding="utf-8") as stream:
            text = stream.read()
    except UnicodeDecodeError as error:
        return None, [Finding(ERROR, subject, "'%s' is not UTF-8 text (byte %d: %s); setup raises "
                              "UnicodeDecodeError. Save it as UTF-8 without byte-order mark."
                              % (path, error.start, error.reason))]
    except OSError as error:
        return None, [Finding(ERROR, subject, "'%s' cannot be read (%s); setup raises %s. Make it a readable "
                              "file." % (path, error.strerror or error, type(error).__name__))]
    if text.startswith("\ufeff"):
        return None, [Finding(ERROR, subject, "'%s' begins with a UTF-8 byte-order mark, which setup does not "
                              "accept (json.JSONDecodeError). Save it as UTF-8 without byte-order mark." % path)]
    try:
        return json.loads(text), []
    except ValueError as error:
        return None, [Finding(ERROR, subject, "'%s' is not valid JSON (%s); setup raises json.JSONDecodeError. %s."
                              % (path, error, REPAIR))]


def malformed(subject: str, path: str, problem: Malformed) -> Finding:
    return Finding(ERROR, subject, "in '%s', %s; setup raises %s. %s." % (path, problem.place, problem.error_name,
                                                                           REPAIR))


def check_main_settings(path: str) -> List[Finding]:
    subject = "settings file"
    document, findings = read_settings(path, subject, "--settings", "_settingsPath_")
    if document is None:
        return findings
    try:
        paths = [solver_path(document, *names) for _, names, _ in SOLVERS]
    except Malformed as problem:
        return [malformed(subject, path, problem)]
    findings = [Finding(OK, subject, str(path))]
    for (solver, names, users), value in zip(SOLVERS, paths):
        subject = "%s solver" % solver
        if value is None or value == "":
            findings.append(Finding(WARNING, subject, "no path configured (%s in '%s'); %s returns None. Set the "
                                    "solver's path in the application." % (" / ".join(names), path, users)))
        elif not isinstance(value, str):
            findings.append(Finding(WARNING, subject, "the configured path %r is not text; %s cannot succeed. Set the "
                                    "solver's path in the application." % (value, users)))
        elif os.path.isdir(value):
            findings.append(Finding(ERROR, subject, "'%s' is a folder, not the solver program; %s cannot succeed. "
                                    "Set the path of the solver's program file in the application." % (value, users)))
        elif not os.path.exists(value):
            findings.append(Finding(WARNING, subject, "'%s' does not exist; %s cannot succeed. Install the solver "
                                    "there, or set its path in the application." % (value, users)))
        else:
            findings.append(Finding(OK, subject, value))
    return findings


def check_data_sources(path: str) -> List[Finding]:
    subject = "data-sources file"
    document, findings = read_settings(path, subject, "--data-sources", "_dataSourcesPath_")
    if document is None:
        return findings
    try:
        values = [entry(document, key, "the top level") for _, key, _ in DIRECTORIES]
    except Malformed as problem:
        return [malformed(subject, path, problem)]
    findings = [Finding(OK, subject, str(path))]
    for (subject, key, global_name), value in zip(DIRECTORIES, values):
        if not isinstance(value, str) or value == "":
            findings.append(Finding(WARNING, subject, "%s is %s in '%s'; brennic_computer.%s will not name a "
                                    "folder. Choose the %s in the application."
                                    % (key, "empty" if value == "" else "not a path (%r)" % (value,), path,
                                       global_name, subject)))
        elif not os.path.isdir(value):
            findings.append(Finding(WARNING, subject, "'%s' does not exist; scripts using brennic_computer.%s will "
                                    "not find it. Create it, or choose another in the application."
                                    % (value, global_name)))
        else:
            findings.append(Finding(OK, subject, value))
    return findings


def check_module(name: str) -> Finding:
    if not module_present(name):
        what = "the Python-.NET bridge module 'clr'" if name == "clr" else "the COM module 'pythoncom'"
        return Finding(ERROR, name, "not installed, so brennic_computer cannot work in this Python. Install %s "
                       "for %s." % (what, sys.executable))
    module = sys.modules.get(name)
    if module is not None and str(getattr(module, "__name__", "")).startswith("brennic_sim."):
        return Finding(OK, name, "found (the simulated host)")
    return Finding(OK, name, "found")
