"""A complete simulated installation on disk: installation folder with its "Extensions", the two
settings files, solver executables, data and projects directories."""

import dataclasses
import json
import os
import shutil

from . import assemblies as assembly_table, dotnet
from ._host import host

INSTALLATION_FOLDER = ("Brennic", "Olvaris 2026.1")
EXTENSIONS_FOLDER = "Extensions"
SETTINGS_FOLDER = ("ProgramData", "Brennic", "Olvaris", "Settings")
SETTINGS_FILE = "Olvaris.settings"
DATA_SOURCES_FILE = "DataSources.settings"
SOLVERS_FOLDER = "Solvers"
DODIZ_EXECUTABLE = "dodiz.exe"
NORVEX_EXECUTABLE = "norvex.exe"
SOLVER_MARKER = "BRENNIC-SIM-SOLVER 1"
# Where settings merged in by name land when their family has no such setting yet.
MERGED_SUBFAMILY = "GENERAL"


@dataclasses.dataclass
class Installation:
    root: str
    directory: str
    extensions: str
    settings_path: str
    data_sources_path: str
    dodiz_path: str             # "" when installed without the solver
    norvex_path: str
    data_directory: str
    projects_directory: str
    files: dict = dataclasses.field(default_factory=dict)  # file name -> path, for each assembly/library written


def default_settings(dodiz_path, norvex_path):
    def family(name, *subfamilies):
        return {"Name": name, "SubFamilies": list(subfamilies)}

    def subfamily(name, **values):
        return {"Name": name, "Settings": [{"Name": k.replace("_", " "), "Value": v} for k, v in values.items()]}

    return {"Families": [
        family("DODIZ", subfamily("PATH", WINDOWS_SOLVER_PATH=dodiz_path)),
        family("NORVEX",
               subfamily("PATH", SOLVER_PATH=norvex_path),
               subfamily("FRE", MAX_FIELD_LENGTH="20", ROTATION_UNITS="Degrees", GENERATE_RESTRAINTS_INLINE="1",
                         GENERATE_DLCS_INLINE="0", GENERATE_INDI_INLINE="1")),
        family("OLVARIS", subfamily("NOTATION", USE_IMPERIAL_NOTATION="0")),
    ]}


def merge_settings(document, settings):
    """Set each (category, name) -> value in the settings document; a value of None removes the setting."""
    for (category, name), value in settings.items():
        family = next((f for f in document["Families"] if f["Name"] == category), None)
        if family is None:
            family = {"Name": category, "SubFamilies": []}
            document["Families"].append(family)
        entries = [(sub, entry) for sub in family["SubFamilies"] for entry in sub["Settings"]
                   if entry["Name"] == name]
        for sub, entry in entries:
            if value is None:
                sub["Settings"].remove(entry)
            else:
                entry["Value"] = value
        if not entries and value is not None:
            sub = next((s for s in family["SubFamilies"] if s["Name"] == MERGED_SUBFAMILY), None)
            if sub is None:
                sub = {"Name": MERGED_SUBFAMILY, "Settings": []}
                family["SubFamilies"].append(sub)
            sub["Settings"].append({"Name": name, "Value": value})
    return document


def write_json(path, document, bom=False):
    with open(path, "w", encoding="utf-8-sig" if bom else "utf-8", newline="\n") as stream:
        json.dump(document, stream, indent=2, ensure_ascii=False)
        stream.write("\n")


def read_settings(path):
    """Parse a settings file as the application does (a byte-order mark is tolerated)."""
    try:
        with open(path, "r", encoding="utf-8-sig") as stream:
            return json.load(stream)
    except OSError as exc:
        raise dotnet.io_error(exc, path) from None
    except ValueError as exc:
        raise dotnet.InvalidDataException("Settings file '%s' is damaged: %s" % (path, exc)) from None


def find_setting(document, category, name):
    """The value of the first setting `name` in any sub-family of the family `category`, or None."""
    for family in document.get("Families", ()):
        if family.get("Name") != category:
            continue
        for subfamily in family.get("SubFamilies", ()):
            for setting in subfamily.get("Settings", ()):
                if setting.get("Name") == name:
                    return setting.get("Value")
    return None


def _write_marker_file(path, *lines):
    with open(path, "w", encoding="utf-8", newline="\n") as stream:
        stream.write("\n".join(lines) + "\n")


def install(root, *, dodiz=True, norvex=True, extensions=True, assemblies=None, in_installation_folder=(),
            norvex_lib=True, settings=None, bom=False, assemblies_from=None):
    """Lay out a simulated installation under `root` and return its Installation. Nothing outside `root`
    changes: a program that reads the application's settings files at their usual place is pointed at the
    installation's `settings_path` and `data_sources_path` by its caller.

    Assemblies go to "Extensions" unless named in `in_installation_folder` (which may also name the
    solver library); without the "Extensions" folder (`extensions=False`) those are not written at all.
    `settings` maps (category, name) to a value merged into Olvaris.settings (None removes the setting).
    `assemblies_from` is a folder of compiled .NET assemblies (dotnet_host.build()) copied in place of
    the simulated assembly files; the simulated host is then left alone.
    """
    selected = assembly_table.ASSEMBLY_FILES if assemblies is None else tuple(assemblies)
    placeable = assembly_table.ASSEMBLY_FILES + (assembly_table.NORVEX_LIBRARY_FILE,)
    for name in selected:
        if name not in assembly_table.ASSEMBLY_FILES:
            raise ValueError("unknown assembly file %r" % (name,))
    for name in in_installation_folder:
        if name not in placeable:
            raise ValueError("unknown installation file %r" % (name,))

    root = os.path.abspath(os.fspath(root))
    directory = os.path.join(root, *INSTALLATION_FOLDER)
    settings_folder = os.path.join(root, *SETTINGS_FOLDER)
    solvers = os.path.join(root, SOLVERS_FOLDER)
    inst = Installation(
        root=root, directory=directory, extensions=os.path.join(directory, EXTENSIONS_FOLDER),
        settings_path=os.path.join(settings_folder, SETTINGS_FILE),
        data_sources_path=os.path.join(settings_folder, DATA_SOURCES_FILE),
        dodiz_path=os.path.join(solvers, DODIZ_EXECUTABLE) if dodiz else "",
        norvex_path=os.path.join(solvers, NORVEX_EXECUTABLE) if norvex else "",
        data_directory=os.path.join(root, "Data"), projects_directory=os.path.join(root, "Projects"))

    for folder in (directory, settings_folder, solvers, inst.data_directory, inst.projects_directory):
        os.makedirs(folder, exist_ok=True)
    if extensions:
        os.makedirs(inst.extensions, exist_ok=True)
    for path in (inst.dodiz_path, inst.norvex_path):
        if path:
            _write_marker_file(path, SOLVER_MARKER, os.path.splitext(os.path.basename(path))[0])

    document = merge_settings(default_settings(inst.dodiz_path, inst.norvex_path), dict(settings or {}))
    write_json(inst.settings_path, document, bom)
    write_json(inst.data_sources_path, {"CurrentDatasDirectory": inst.data_directory,
                                        "CurrentProjectsDirectory": inst.projects_directory,
                                        "Version": 1}, bom)

    def placed(file_name):
        if file_name in in_installation_folder:
            return os.path.join(directory, file_name)
        return os.path.join(inst.extensions, file_name) if extensions else None

    for file_name in selected:
        path = placed(file_name)
        if path is None:
            continue
        inst.files[file_name] = path
        if assemblies_from is not None:
            shutil.copyfile(os.path.join(assemblies_from, file_name), path)
            continue
        entry = assembly_table.BY_FILE[file_name]
        extra = {}
        if entry.name == "Brennic.SDK":
            extra = {"SettingsPath": inst.settings_path, "DataSourcesPath": inst.data_sources_path}
        assembly_table.write_assembly_file(path, entry, **extra)
    library = placed(assembly_table.NORVEX_LIBRARY_FILE) if norvex_lib else None
    if library is not None:
        shutil.copyfile(assembly_table.built_norvex_library(), library)
        inst.files[assembly_table.NORVEX_LIBRARY_FILE] = library

    if assemblies_from is None:
        host.installation = inst
    return inst
