"""The simulated project view model (projects and studies on disk) and the class inspector."""

import enum
import json
import os

import pytest

import brennic_sim
from brennic_sim import dotnet
from sim_fixtures import host, referenced, site  # noqa: F401 (fixtures)

pytestmark = pytest.mark.sim_only("tests of the simulated host itself")


@pytest.fixture
def types(referenced):
    """The host types, imported from their namespaces as scripts import them."""
    from Brennic.Olvaris.Project import ProjectViewModel
    from Brennic.SDK import BrennicClassInspector, BrennicModule
    from System.Windows import Point

    class Types:
        pass
    found = Types()
    found.ProjectViewModel, found.BrennicModule, found.Point = ProjectViewModel, BrennicModule, Point
    found.Inspector = BrennicClassInspector
    return found


def create_project(types, directory, study="S1", kind="Olvaris", point=(810.0, 340.0)):
    os.makedirs(directory, exist_ok=True)
    view_model = types.ProjectViewModel(None)
    view_model.CreateNewProject(directory, types.Point(*point), "", study, types.BrennicModule[kind])
    return view_model


def project_file(directory):
    return os.path.join(directory, os.path.splitext(os.path.basename(directory))[0] + ".project")


def load(types, filename):
    view_model = types.ProjectViewModel(None)
    view_model.LoadFromFile(filename)
    return view_model


def names_on_disk(filename):
    with open(filename, encoding="utf-8") as stream:
        return [study["Name"] for study in json.load(stream)["Studies"]]


def read_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


@pytest.fixture
def plant(types, tmp_path):
    """A project "Plant" with the Olvaris study S1 at (810, 340) and the Kestrand study S2; journal empty."""
    directory = str(tmp_path / "Projects" / "Plant")
    view_model = create_project(types, directory)
    view_model.AddEmptyStudy(types.Point(10, 20), types.BrennicModule.Kestrand, "S2")
    brennic_sim.host.clear_journal()
    return project_file(directory)


# -- creating projects ---------------------------------------------------------------------------

@pytest.mark.parametrize("last, file_name", [("Plant", "Plant.project"), ("Plant.A", "Plant.project"),
                                             ("Plant" + os.sep, ".project")])
@pytest.mark.parametrize("kind", ["Olvaris", "Kestrand"])
def test_create_new_project_writes_the_file_named_by_the_rule_and_the_first_study(
        types, tmp_path, last, file_name, kind):
    directory = str(tmp_path) + os.sep + last
    create_project(types, directory, "First", kind)

    filename = os.path.join(directory, file_name)
    assert sorted(os.listdir(directory)) == sorted([file_name, "Studies"])
    study = load(types, filename).GetStudy("First")
    assert study.Name == "First" and study.Kind is types.BrennicModule[kind]
    assert study.Position == types.Point(810.0, 340.0) and isinstance(study.Position.X, float)
    assert os.path.isdir(study.Directory)
    args = brennic_sim.host.calls("ProjectViewModel.CreateNewProject")[0]
    assert args[0] == directory and args[2:] == ("", "First", types.BrennicModule[kind])


class ForeignModule(enum.Enum):
    Olvaris = 0


@pytest.mark.parametrize("change, error", [
    ({"directory": "missing"}, dotnet.DirectoryNotFoundException),
    ({"module": ForeignModule.Olvaris}, TypeError),
    ({"module": 0}, TypeError),
    ({"study": ""}, dotnet.ArgumentException),
    ({"study": "   "}, dotnet.ArgumentException),
    ({"point": (1.0, 2.0)}, TypeError),
    ({"existing": True}, dotnet.IOException),
])
def test_create_new_project_refusals_write_nothing(types, tmp_path, change, error):
    directory = str(tmp_path / "Plant")
    os.makedirs(directory)
    if change.get("existing"):
        with open(project_file(directory), "w") as stream:
            stream.write("someone else's")
    target = str(tmp_path / change["directory"]) if "directory" in change else directory
    before = sorted(os.listdir(directory))
    view_model = types.ProjectViewModel(None)

    with pytest.raises(error):
        view_model.CreateNewProject(target, change.get("point", types.Point(0, 0)), "",
                                    change.get("study", "S1"), change.get("module", types.BrennicModule.Olvaris))

    assert sorted(os.listdir(directory)) == before
    assert view_model.GetStudy("S1") is None and view_model.ProjectFilename is None


# -- adding studies --------------------------------------------------------------------------------

def test_add_study_as_the_module_does_is_on_disk_at_once(types, plant):
    view_model = load(types, plant)
    assert (view_model.GetStudy("S3") == None) is True  # noqa: E711 (the module compares this way)

    view_model.AddEmptyStudy(types.Point(810.0, 340.0), types.BrennicModule.Kestrand, "S3")
    study = view_model.GetStudy("S3")
    assert brennic_sim.host.names() == [
        "ProjectViewModel", "ProjectViewModel.LoadFromFile", "ProjectViewModel.GetStudy", "Point",
        "ProjectViewModel.AddEmptyStudy", "ProjectViewModel.GetStudy"]

    assert (study != None) is True and (study == None) is False  # noqa: E711
    assert (study.Name, study.Kind, study.Position) == ("S3", types.BrennicModule.Kestrand, types.Point(810, 340))
    assert names_on_disk(plant) == ["S1", "S2", "S3"]
    seen_later = load(types, plant).GetStudy("S3")
    assert (seen_later.Kind, seen_later.Position) == (types.BrennicModule.Kestrand, types.Point(810, 340))


@pytest.mark.parametrize("name, module, error", [
    ("S2", "Olvaris", dotnet.ArgumentException),
    ("", "Olvaris", dotnet.ArgumentException),
    ("S3", ForeignModule.Olvaris, TypeError),
    (None, "Olvaris", dotnet.ArgumentException),
    (1, "Olvaris", TypeError),
])
def test_add_study_refusals_leave_the_project_unchanged(types, plant, name, module, error):
    before = read_bytes(plant)
    view_model = load(types, plant)
    if isinstance(module, str):
        module = types.BrennicModule[module]
    with pytest.raises(error):
        view_model.AddEmptyStudy(types.Point(0, 0), module, name)
    assert read_bytes(plant) == before
    assert [study.Name for study in view_model.Studies] == ["S1", "S2"]


# -- current study, deleting -------------------------------------------------------------------------

def test_delete_current_study_removes_it_and_its_folder(types, plant):
    view_model = load(types, plant)
    doomed = view_model.GetStudy("S1")
    open(os.path.join(doomed.Directory, "model.tarnel"), "w").close()

    view_model.SetCurrentStudy("S1")
    view_model.DeleteCurrentStudy()

    assert names_on_disk(plant) == ["S2"] and not os.path.exists(doomed.Directory)
    assert load(types, plant).GetStudy("S1") is None
    assert view_model.GetCurrentStudyName() is None


def test_the_last_study_cannot_be_deleted(types, plant):
    view_model = load(types, plant)
    view_model.SetCurrentStudy("S2")
    view_model.DeleteCurrentStudy()
    before = read_bytes(plant)

    view_model.SetCurrentStudy("S1")
    with pytest.raises(dotnet.InvalidOperationException):
        view_model.DeleteCurrentStudy()

    assert read_bytes(plant) == before and view_model.GetCurrentStudyName() == "S1"


@pytest.mark.parametrize("call, error", [
    (lambda vm: vm.DeleteCurrentStudy(), dotnet.InvalidOperationException),
    (lambda vm: vm.DuplicateCurrentStudy(), dotnet.InvalidOperationException),
    (lambda vm: vm.RenameCurrentStudy("X"), dotnet.InvalidOperationException),
    (lambda vm: vm.SetCurrentStudy("S3"), dotnet.ArgumentException),
])
@pytest.mark.parametrize("loaded", [True, False], ids=["loaded, nothing current", "no project"])
def test_study_operations_need_a_project_and_a_current_study(types, plant, call, error, loaded):
    before = read_bytes(plant)
    view_model = load(types, plant) if loaded else types.ProjectViewModel(None)
    assert view_model.GetCurrentStudyName() is None
    if not loaded and error is dotnet.ArgumentException:
        error = dotnet.InvalidOperationException
    with pytest.raises(error):
        call(view_model)
    assert read_bytes(plant) == before


# -- duplicating, renaming ---------------------------------------------------------------------------

def test_duplicate_as_the_module_does(types, plant):
    source = load(types, plant).GetStudy("S2")
    with open(os.path.join(source.Directory, "model.tarnel"), "w") as stream:
        stream.write("content")

    view_model = load(types, plant)
    view_model.SetCurrentStudy("S2")
    view_model.DuplicateCurrentStudy()
    new_name = view_model.GetCurrentStudyName()
    view_model.SetCurrentStudy(new_name)
    assert view_model.RenameCurrentStudy("S2-copy") is True

    assert new_name == "S2 - Copy"
    copy = load(types, plant).GetStudy("S2-copy")
    assert (copy.Kind, copy.Position) == (types.BrennicModule.Kestrand, types.Point(10, 20))
    assert copy.Directory != source.Directory
    assert read_bytes(os.path.join(copy.Directory, "model.tarnel")) == b"content"
    assert names_on_disk(plant) == ["S1", "S2", "S2-copy"]


def test_duplicate_names_skip_taken_ones_and_the_copy_becomes_current(types, plant):
    view_model = load(types, plant)
    view_model.SetCurrentStudy("S1")
    made = []
    for _ in range(3):
        view_model.SetCurrentStudy("S1")
        made.append(view_model.DuplicateCurrentStudy().Name)
        assert view_model.GetCurrentStudyName() == made[-1]
    assert made == ["S1 - Copy", "S1 - Copy (2)", "S1 - Copy (3)"]
    assert names_on_disk(plant) == ["S1", "S2"] + made


@pytest.mark.parametrize("wanted, result, final", [
    ("S2", False, "S1"), ("", False, "S1"), ("  ", False, "S1"), ("S1", True, "S1"), ("Renamed", True, "Renamed"),
])
def test_rename_keeps_the_old_name_when_the_new_one_is_taken_or_blank(types, plant, wanted, result, final):
    view_model = load(types, plant)
    view_model.SetCurrentStudy("S1")
    assert view_model.RenameCurrentStudy(wanted) is result
    assert names_on_disk(plant) == [final, "S2"] and view_model.GetCurrentStudyName() == final


@pytest.mark.parametrize("change", ["add", "duplicate", "rename", "delete"])
def test_a_failed_write_leaves_disk_and_view_model_as_they_were(types, plant, monkeypatch, change):
    view_model = load(types, plant)
    view_model.SetCurrentStudy("S1")
    before = read_bytes(plant)
    folders = sorted(os.listdir(os.path.join(os.path.dirname(plant), "Studies")))

    def refuse(source, target):
        raise PermissionError(13, "denied", target)
    monkeypatch.setattr(brennic_sim.project.os, "replace", refuse)
    with pytest.raises(dotnet.UnauthorizedAccessException):
        {"add": lambda: view_model.AddEmptyStudy(types.Point(0, 0), types.BrennicModule.Olvaris, "S3"),
         "duplicate": view_model.DuplicateCurrentStudy,
         "rename": lambda: view_model.RenameCurrentStudy("Renamed"),
         "delete": view_model.DeleteCurrentStudy}[change]()
    monkeypatch.undo()

    assert read_bytes(plant) == before
    assert sorted(os.listdir(os.path.join(os.path.dirname(plant), "Studies"))) == folders
    assert [study.Name for study in view_model.Studies] == ["S1", "S2"]
    assert view_model.GetCurrentStudyName() == "S1"


# -- loading -------------------------------------------------------------------------------------------

def _document(**changes):
    document = {"Format": "BRENNIC-SIM-PROJECT", "Version": 1, "Name": "Plant", "Description": "",
                "NextStudyId": 3,
                "Studies": [{"Id": 1, "Name": "S1", "Kind": "Olvaris", "Position": {"X": 0.0, "Y": 0.0}},
                            {"Id": 2, "Name": "S2", "Kind": "Kestrand", "Position": {"X": 1, "Y": 2}}]}
    document.update(changes)
    return json.dumps(document).encode("utf-8")


def _study(**changes):
    study = {"Id": 1, "Name": "S1", "Kind": "Olvaris", "Position": {"X": 0.0, "Y": 0.0}}
    study.update(changes)
    return study


@pytest.mark.parametrize("content", [
    b"", b"\xff\xfe not text", b"not json", b"[]",
    json.dumps({"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Olvaris"}).encode(),
    _document(Format=None), _document(Version=2), _document(Studies=[]), _document(NextStudyId=2),
    _document(Studies=[_study(), _study(Id=2)]),
    _document(Studies=[_study(), _study(Name="S1")]),
    _document(Studies=[_study(Kind="Piping")]),
    _document(Studies=[_study(Name="")]),
    _document(Studies=[_study(Position={"X": "0", "Y": 0})]),
    _document(Studies=[_study(Id=True)]),
], ids=["empty", "binary", "text", "list", "tarnel", "no marker", "version", "no studies", "counter",
        "same id", "same name", "kind", "blank name", "position", "id type"])
def test_load_rejects_damaged_and_foreign_files(types, tmp_path, content):
    filename = str(tmp_path / "Plant.project")
    with open(filename, "wb") as stream:
        stream.write(content)
    view_model = types.ProjectViewModel(None)
    with pytest.raises(dotnet.InvalidDataException):
        view_model.LoadFromFile(filename)
    assert view_model.ProjectFilename is None


def test_load_of_a_well_formed_file_and_of_a_missing_one(types, tmp_path):
    filename = str(tmp_path / "Plant.project")
    with open(filename, "wb") as stream:
        stream.write(_document())
    study = load(types, filename).GetStudy("S2")
    assert (study.Kind, study.Position) == (types.BrennicModule.Kestrand, types.Point(1.0, 2.0))
    with pytest.raises(dotnet.FileNotFoundException):
        types.ProjectViewModel(None).LoadFromFile(str(tmp_path / "Other.project"))


def test_configured_failures_and_answers_apply(types, plant):
    before = read_bytes(plant)
    brennic_sim.host.fail("ProjectViewModel.AddEmptyStudy", dotnet.IOException, times=1)
    brennic_sim.host.answer("ProjectViewModel.GetStudy", None, times=1)
    view_model = load(types, plant)

    assert view_model.GetStudy("S1") is None
    assert view_model.GetStudy("S1").Name == "S1"
    with pytest.raises(dotnet.IOException):
        view_model.AddEmptyStudy(types.Point(0, 0), types.BrennicModule.Olvaris, "S3")
    assert read_bytes(plant) == before


# -- the class inspector ----------------------------------------------------------------------------------

def _by_name(entries):
    return {entry["Name"]: entry for entry in entries}


@pytest.mark.parametrize("indent, indented", [(True, True), (False, False)])
def test_export_of_an_instance_lists_properties_with_simple_values_and_methods(types, plant, indent, indented):
    study = load(types, plant).GetStudy("S2")
    text = types.Inspector.ExportObjectToJson(study, indent)

    assert ("\n    \"Type\"" in text) is indented and ("\n" in text) is indented
    document = json.loads(text)
    assert (document["Type"], document["FullName"], document["IsClass"]) == (
        "StudyModel", "Brennic.Olvaris.Project.StudyModel", False)
    properties = _by_name(document["Properties"])
    assert properties["Name"] == {"Name": "Name", "Type": "String", "CanWrite": False, "IsStatic": False,
                                  "Value": "S2"}
    assert properties["Kind"]["Type"] == "BrennicModule" and properties["Kind"]["Value"] == "Kestrand"
    assert properties["Position"]["Type"] == "Point" and "Value" not in properties["Position"]
    assert brennic_sim.host.calls("BrennicClassInspector.ExportObjectToJson")[-1] == (study, indent)


@pytest.mark.parametrize("indent", [1, 0, None, "yes"])
def test_export_takes_a_boolean_indent_only(types, indent):
    # As the bridge does for a bool parameter: no overload takes it, and the host never sees the call.
    with pytest.raises(TypeError, match="ExportObjectToJson"):
        types.Inspector.ExportObjectToJson(types.ProjectViewModel, indent)
    assert brennic_sim.host.names() == []


def test_export_of_a_class_lists_members_without_values(types):
    document = json.loads(types.Inspector.ExportObjectToJson(types.ProjectViewModel, True))
    assert document["IsClass"] is True and document["Namespace"] == "Brennic.Olvaris.Project"
    assert all("Value" not in entry for entry in document["Properties"])
    methods = _by_name(document["Methods"])
    assert methods["AddEmptyStudy"] == {"Name": "AddEmptyStudy", "IsStatic": False,
                                        "Parameters": ["point", "module", "name"]}
    assert [entry["Name"] for entry in document["Methods"]] == sorted(methods)
    inspector = _by_name(json.loads(types.Inspector.ExportObjectToJson(types.Inspector, False))["Methods"])
    assert inspector["FindNamespaceAndAssemblyFromClassName"]["IsStatic"] is True
    assert inspector["FindNamespaceAndAssemblyFromClassName"]["Parameters"] == ["dllPath", "className"]


def test_export_survives_a_property_that_raises_and_refuses_none(types):
    from Brennic.Olvaris.Core import Model
    model = Model(types.BrennicModule.Olvaris)
    brennic_sim.host.fail("Model.CalculationCode", dotnet.ObjectDisposedException)
    properties = _by_name(json.loads(types.Inspector.ExportObjectToJson(model, False))["Properties"])
    assert properties["CalculationCode"]["Type"] == "Object" and "Value" not in properties["CalculationCode"]
    assert properties["Kind"]["Value"] == "Olvaris"
    with pytest.raises(dotnet.ArgumentException):
        types.Inspector.ExportObjectToJson(None, True)


@pytest.mark.parametrize("class_name, expected", [
    ("Model", ("Brennic.Olvaris.Core", "Brennic.Olvaris.Core.dll")),
    ("Brennic.Olvaris.Core.Layer", ("Brennic.Olvaris.Core", "Brennic.Olvaris.Core.dll")),
    ("ProjectViewModel", ("Brennic.Olvaris.Project", "Brennic.Olvaris.Project.dll")),
    ("BrennicClassInspector", ("Brennic.SDK", "Brennic.SDK.dll")),
    ("NorvexSolver", ("Brennic.Norvex.Core", "Brennic.Norvex.Core.dll")),
    ("DodizSolver", ("Brennic.Dodiz.Core", "Brennic.Dodiz.Core.dll")),
    ("Unknown", None), ("model", None), ("Brennic.SDK.Model", None), ("", None), ("Point", None),
])
def test_find_namespace_and_assembly_in_the_installation(types, referenced, class_name, expected):
    found = types.Inspector.FindNamespaceAndAssemblyFromClassName(referenced.extensions, class_name)
    if expected is None:
        assert found is None
    else:
        assert (found != None) and (found.Item1, found.Item2) == expected  # noqa: E711
    assert brennic_sim.host.calls("BrennicClassInspector.FindNamespaceAndAssemblyFromClassName") == [
        (referenced.extensions, class_name)]


def test_find_looks_at_the_files_present_only(types, tmp_path):
    site = brennic_sim.install(str(tmp_path / "other"),
                               assemblies=["Brennic.SDK.dll", "Brennic.Olvaris.Core.dll", "Brennic.Norvex.Core.dll"],
                               in_installation_folder=["Brennic.Norvex.Core.dll"])
    find = types.Inspector.FindNamespaceAndAssemblyFromClassName
    os.rename(site.files["Brennic.Olvaris.Core.dll"], os.path.join(site.extensions, "Renamed.dll"))
    with open(os.path.join(site.extensions, "Aaa.dll"), "w") as stream:
        stream.write("not an assembly\nClasses: Model\n")

    assert (find(site.extensions, "Model").Item1, find(site.extensions, "Model").Item2) == (
        "Brennic.Olvaris.Core", "Renamed.dll")
    assert find(site.extensions, "NorvexSolver") is None
    assert find(site.extensions, "ProjectViewModel") is None
    with pytest.raises(dotnet.DirectoryNotFoundException):
        find(str(tmp_path / "missing"), "Model")
