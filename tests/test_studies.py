import os

import pytest

import System

from support import application_names, core, host, host_kinds, project_studies, refused_by_guard

OPENING = ["ProjectViewModel", "ProjectViewModel.LoadFromFile", "ProjectViewModel.GetStudy"]


@pytest.fixture
def project(ready):
    """Plant with the piping study S1 and the structure study K1; every assembly loaded and the
    journal empty, so that it shows the view-model calls alone."""
    path = core.addPipingProject(ready.projects_directory, "Plant", "S1", 1920, 1080)
    core.addStructureStudy(path, "K1", 1920, 1080)
    core.load_dll("Brennic.Helper.dll")
    host.clear_journal()
    return path


def studies(path, file_name="Plant.project"):
    return project_studies(path, file_name)


class LikeNone:
    """A host answer that compares equal to None without being None."""

    def __eq__(self, other):
        return other is None

    __hash__ = object.__hash__


# --- adding ---------------------------------------------------------------------------------------


@pytest.mark.parametrize("wrapper, kind", [("addPipingStudy", "Olvaris"), ("addStructureStudy", "Kestrand")])
def test_add_study_returns_the_host_study(project, wrapper, kind):
    study = getattr(core, wrapper)(project, "S2", 1920, 1080)

    assert study.Name == "S2" and study.Kind == getattr(host_kinds(), kind)
    assert application_names() == OPENING + ["ProjectViewModel.AddEmptyStudy", "ProjectViewModel.GetStudy"]
    assert host.calls("ProjectViewModel.LoadFromFile") == [(os.path.join(project, "Plant.project"),)]
    (added,) = host.calls("ProjectViewModel.AddEmptyStudy")
    assert (added[0].X, added[0].Y) == (810.0, 340.0)
    assert added[1:] == (getattr(host_kinds(), kind), "S2")
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand", "S2": kind}


def test_add_study_screen_point_true_division_and_negative(project):
    core.addPipingStudy(project, "S2", 1365, 300)
    (added,) = host.calls("ProjectViewModel.AddEmptyStudy")
    assert (added[0].X, added[0].Y) == (532.5, -50.0)


@pytest.mark.parametrize("name", ["S1", "K1"])
def test_add_existing_study_returns_none_and_changes_nothing(project, name):
    assert core.addPipingStudy(project, name, 1920, 1080) is None
    assert host.names() == OPENING
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand"}


def test_add_same_study_twice(project):
    assert core.addPipingStudy(project, "S2", 1920, 1080) is not None
    assert core.addPipingStudy(project, "S2", 1920, 1080) is None


def test_project_named_with_a_dot_uses_stem_for_its_file(ready):
    path = core.addPipingProject(ready.projects_directory, "Plant.A", "S1", 1920, 1080)
    host.clear_journal()
    assert core.addPipingStudy(path, "S2", 1920, 1080).Name == "S2"
    assert host.calls("ProjectViewModel.LoadFromFile") == [(os.path.join(path, "Plant.project"),)]
    core.duplicateStudy(path, "S2", "S3")
    core.removeStudy(path, "S1")
    assert studies(path) == {"S2": "Olvaris", "S3": "Olvaris"}


@pytest.mark.parametrize(
    "call",
    [
        lambda path: core.addPipingStudy(path, "S2", 1920, 1080),
        lambda path: core.addStructureStudy(path, "S2", 1920, 1080),
        lambda path: core.removeStudy(path, "S1"),
        lambda path: core.duplicateStudy(path, "S1", "S2"),
    ],
    ids=["addPipingStudy", "addStructureStudy", "removeStudy", "duplicateStudy"],
)
@pytest.mark.parametrize(
    "where",
    [
        lambda project: project + os.sep,
        lambda project: os.path.join(project, "missing"),
        lambda project: os.path.join(project, "Studies"),
    ],
    ids=["trailing-separator", "missing-directory", "not-a-project"],
)
def test_no_project_file_returns_none_without_host(project, call, where):
    assert call(where(project)) is None
    assert "ProjectViewModel" not in host.names()
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand"}


def test_trailing_separator_looks_for_a_dot_project_file(project):
    # The rule names ".project" inside the directory; with that file present the project is opened.
    os.rename(os.path.join(project, "Plant.project"), os.path.join(project, ".project"))
    assert core.addPipingStudy(project + os.sep, "S2", 1920, 1080).Name == "S2"
    assert host.calls("ProjectViewModel.LoadFromFile") == [(os.path.join(project + os.sep, ".project"),)]


@pytest.mark.parametrize(
    "flag, refused, allowed",
    [("_validKestrand_", "addStructureStudy", "addPipingStudy"),
     ("_validOlvaris_", "addPipingStudy", "addStructureStudy")],
)
def test_guard_variants(project, flag, refused, allowed):
    setattr(core, flag, False)
    with refused_by_guard():
        getattr(core, refused)(project, "S2", 1920, 1080)
    assert host.names() == []
    assert getattr(core, allowed)(project, "S2", 1920, 1080).Name == "S2"


@pytest.mark.parametrize("wrapper, kind", [("addPipingStudy", "Olvaris"), ("addStructureStudy", "Kestrand")])
def test_wrappers_go_through_module_globals(ready, monkeypatch, loads, wrapper, kind):
    received = []
    monkeypatch.setattr(core, "addStudy", lambda *args: received.append(args) or "study")

    assert getattr(core, wrapper)("dir", "S2", 1920, 1080) == "study"
    assert loads == ["Brennic.SDK.dll"]
    assert received == [("dir", "S2", 1920, 1080, getattr(host_kinds(), kind))]


def test_add_study_before_setup(tmp_path):
    with refused_by_guard():
        core.addStudy(str(tmp_path), "S2", 1920, 1080, host_kinds().Olvaris)
    assert host.names() == []


def damage_project_file(path):
    with open(os.path.join(path, "Plant.project"), "w") as f:
        f.write("not a project")


@pytest.mark.parametrize(
    "break_it, width, error",
    [
        (damage_project_file, 1920, System.IO.InvalidDataException),
        (lambda path: None, "wide", TypeError),
        (lambda path: host.fail("ProjectViewModel.AddEmptyStudy", System.IO.IOException), 1920, System.IO.IOException),
        (lambda path: host.fail("ProjectViewModel.GetStudy", System.InvalidOperationException), 1920,
         System.InvalidOperationException),
    ],
    ids=["damaged-file", "screen-not-a-number", "add-fails", "lookup-fails"],
)
def test_add_study_errors_reach_the_caller(project, break_it, width, error):
    break_it(project)
    with pytest.raises(error):
        core.addPipingStudy(project, "S2", width, 1080)


# --- removing and duplicating ----------------------------------------------------------------------


@pytest.mark.parametrize("name, left", [("S1", {"K1": "Kestrand"}), ("K1", {"S1": "Olvaris"})])
def test_remove_study_of_either_kind_needs_no_module_flag(project, name, left):
    core._validOlvaris_ = core._validKestrand_ = False
    assert core.removeStudy(project, name) is None
    assert host.names() == OPENING + ["ProjectViewModel.SetCurrentStudy", "ProjectViewModel.DeleteCurrentStudy"]
    assert host.calls("ProjectViewModel.SetCurrentStudy") == [(name,)]
    assert host.calls("ProjectViewModel.DeleteCurrentStudy") == [()]
    assert studies(project) == left


def test_remove_last_study_issues_the_same_calls_and_host_refusal_reaches_caller(project):
    core.removeStudy(project, "K1")
    host.clear_journal()
    with pytest.raises(System.InvalidOperationException):
        core.removeStudy(project, "S1")
    assert host.names() == OPENING + ["ProjectViewModel.SetCurrentStudy", "ProjectViewModel.DeleteCurrentStudy"]
    assert studies(project) == {"S1": "Olvaris"}


@pytest.mark.parametrize(
    "call",
    [lambda path: core.removeStudy(path, "S9"), lambda path: core.duplicateStudy(path, "S9", "S10")],
    ids=["removeStudy", "duplicateStudy"],
)
def test_unknown_study_returns_none_and_changes_nothing(project, call):
    assert call(project) is None
    assert host.names() == OPENING
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand"}


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda path: core.addPipingStudy(path, "S2", 1920, 1080),
         OPENING + ["ProjectViewModel.AddEmptyStudy", "ProjectViewModel.GetStudy"]),
        (lambda path: core.removeStudy(path, "S1"), OPENING),
        (lambda path: core.duplicateStudy(path, "S1", "S2"), OPENING),
    ],
    ids=["addStudy-takes-it-as-absent", "removeStudy-stops", "duplicateStudy-stops"],
)
@pytest.mark.sim_only("the .NET host's typed result cannot hold a Python object")
def test_study_lookup_is_compared_with_none_by_equality(project, call, expected):
    host.answer("ProjectViewModel.GetStudy", LikeNone())
    call(project)
    assert application_names() == expected


def test_duplicate_selects_copies_reads_name_selects_copy_and_renames(project):
    core._validOlvaris_ = core._validKestrand_ = False
    assert core.duplicateStudy(project, "K1", "K1-copy") is None
    assert host.names() == OPENING + [
        "ProjectViewModel.SetCurrentStudy",
        "ProjectViewModel.DuplicateCurrentStudy",
        "ProjectViewModel.GetCurrentStudyName",
        "ProjectViewModel.SetCurrentStudy",
        "ProjectViewModel.RenameCurrentStudy",
    ]
    assert host.calls("ProjectViewModel.SetCurrentStudy") == [("K1",), ("K1 - Copy",)]
    assert host.calls("ProjectViewModel.RenameCurrentStudy") == [("K1-copy",)]
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand", "K1-copy": "Kestrand"}


def test_duplicate_with_a_refused_name_keeps_the_host_name(project):
    assert core.duplicateStudy(project, "S1", "K1") is None
    assert studies(project) == {"S1": "Olvaris", "K1": "Kestrand", "S1 - Copy": "Olvaris"}


def test_duplicate_loads_helper_before_project_assembly(ready, loads):
    core.duplicateStudy(ready.projects_directory, "S1", "S2")
    assert loads == ["Brennic.Helper.dll", "Brennic.Olvaris.Project.dll"]
    assert [os.path.basename(args[0]) for args in host.calls("clr.AddReference")] == [
        "Brennic.Helper.dll", "Brennic.Olvaris.Project.dll"]


def test_duplicate_with_helper_missing_fails_before_the_project_assembly(ready):
    os.remove(os.path.join(ready.extensions, "Brennic.Helper.dll"))
    with pytest.raises(FileNotFoundError):
        core.duplicateStudy(ready.projects_directory, "S1", "S2")
    assert "Brennic.Olvaris.Project.dll" not in core._dlls_
    assert host.names() == []


def test_remove_loads_the_project_assembly(ready, loads):
    assert core.removeStudy(ready.projects_directory, "S1") is None
    assert loads == ["Brennic.Olvaris.Project.dll"]


@pytest.mark.parametrize(
    "call",
    [lambda: core.removeStudy("Plant", "S1"), lambda: core.duplicateStudy("Plant", "S1", "S2"),
     lambda: core.addPipingStudy("Plant", "S2", 1920, 1080),
     lambda: core.addStructureStudy("Plant", "S2", 1920, 1080)],
    ids=["removeStudy", "duplicateStudy", "addPipingStudy", "addStructureStudy"],
)
def test_before_setup_raises_guard_error(call):
    with refused_by_guard():
        call()
    assert host.names() == []
