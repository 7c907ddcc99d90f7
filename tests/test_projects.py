import os

import pytest

import System

from support import application_names, core, host, host_kinds, project_studies, refused_by_guard

WRAPPERS = [("addPipingProject", "Olvaris"), ("addStructureProject", "Kestrand")]


@pytest.mark.parametrize("wrapper, kind", WRAPPERS)
def test_project_created_with_first_study_of_its_kind(ready, wrapper, kind):
    directory = ready.projects_directory
    path = getattr(core, wrapper)(directory, "Plant", "S1", 1920, 1080)

    assert path == os.path.join(directory, "Plant")
    assert application_names() == ["clr.AddReference", "ProjectViewModel", "ProjectViewModel.CreateNewProject"]
    assert host.calls("clr.AddReference") == [(os.path.join(ready.extensions, "Brennic.Olvaris.Project.dll"),)]
    assert host.calls("ProjectViewModel") == [(None,)]
    (created,) = host.calls("ProjectViewModel.CreateNewProject")
    assert created[0] == path and created[2:4] == ("", "S1")
    assert (created[1].X, created[1].Y) == (810.0, 340.0)
    # The host's own kind, not the scripting module's enum of the same name.
    assert created[4] == getattr(host_kinds(), kind)
    assert project_studies(path) == {"S1": kind}


class Size:
    """A screen size that records the arithmetic done on it."""

    def __init__(self, name, log):
        self.name, self.log = name, log

    def __sub__(self, other):
        self.log.append((self.name, "-", other, type(other)))
        return Half(self.name, self.log)


class Half:
    def __init__(self, name, log):
        self.name, self.log = name, log

    def __truediv__(self, other):
        self.log.append((self.name, "/", other, type(other)))
        return 1.5


def test_screen_point_subtracts_then_true_divides_x_before_y(ready):
    log = []
    core.addPipingProject(ready.projects_directory, "Plant", "S1", Size("w", log), Size("h", log))
    assert log == [("w", "-", 300, int), ("w", "/", 2, int), ("h", "-", 400, int), ("h", "/", 2, int)]


@pytest.mark.parametrize(
    "width, height, point",
    [
        (1920, 1080, (810.0, 340.0)),
        (1000, 700, (350.0, 150.0)),
        (1365, 1080, (532.5, 340.0)),
        (200, 300, (-50.0, -50.0)),
        (1920.5, 1080.0, (810.25, 340.0)),
    ],
)
def test_screen_point_values(ready, width, height, point):
    core.addStructureProject(ready.projects_directory, "Plant", "S1", width, height)
    (created,) = host.calls("ProjectViewModel.CreateNewProject")
    passed = (created[1].X, created[1].Y)
    assert passed == point
    assert all(type(value) is float for value in passed)


@pytest.mark.parametrize("wrapper, kind", WRAPPERS)
@pytest.mark.parametrize("taken", ["folder", "file"])
def test_taken_path_returns_empty_string_without_host(ready, wrapper, kind, taken):
    path = os.path.join(ready.projects_directory, "Plant")
    if taken == "folder":
        os.makedirs(path)
    else:
        open(path, "w").close()
    assert getattr(core, wrapper)(ready.projects_directory, "Plant", "S1", 1920, 1080) == ""
    assert host.names() == []
    assert (os.listdir(path) == []) if taken == "folder" else os.path.isfile(path)


@pytest.mark.parametrize(
    "flags, piping_passes, structure_passes",
    [
        ({"_validOlvaris_": False}, False, True),
        ({"_validKestrand_": False}, True, False),
        ({"_validSetup_": False}, False, False),
    ],
)
def test_guard_variants(ready, flags, piping_passes, structure_passes):
    for name, value in flags.items():
        setattr(core, name, value)
    for wrapper, passes in (("addPipingProject", piping_passes), ("addStructureProject", structure_passes)):
        host.clear_journal()
        if passes:
            assert getattr(core, wrapper)(ready.projects_directory, wrapper, "S1", 1920, 1080)
        else:
            with refused_by_guard():
                getattr(core, wrapper)(ready.projects_directory, wrapper, "S1", 1920, 1080)
            assert host.names() == []
            assert not os.path.exists(os.path.join(ready.projects_directory, wrapper))


@pytest.mark.parametrize("wrapper, kind", WRAPPERS)
def test_wrappers_go_through_module_globals(ready, monkeypatch, loads, wrapper, kind):
    received = []
    monkeypatch.setattr(core, "addProject", lambda *args: received.append(args) or "made")

    assert getattr(core, wrapper)("dir", "Plant", "S1", 1920, 1080) == "made"
    assert loads == ["Brennic.SDK.dll"]
    assert received == [("dir", "Plant", "S1", 1920, 1080, getattr(host_kinds(), kind))]
    assert received[0][5] is not getattr(core.BrennicModule, kind)


def test_add_project_before_setup_leaves_the_directory(tmp_path):
    with refused_by_guard():
        core.addProject(str(tmp_path), "Plant", "S1", 1920, 1080, host_kinds().Olvaris)
    assert os.listdir(tmp_path / "Plant") == []
    assert host.names() == []


def remove_project_assembly(installation):
    os.remove(os.path.join(installation.extensions, "Brennic.Olvaris.Project.dll"))


@pytest.mark.parametrize(
    "break_it, width, error",
    [
        (lambda inst: None, "wide", TypeError),
        (lambda inst: host.fail("ProjectViewModel.CreateNewProject", System.IO.IOException), 1920, System.IO.IOException),
        (lambda inst: host.fail("ProjectViewModel", System.InvalidOperationException), 1920,
         System.InvalidOperationException),
        (remove_project_assembly, 1920, FileNotFoundError),
    ],
    ids=["screen-not-a-number", "creation-fails", "view-model-fails", "assembly-missing"],
)
def test_failure_after_the_directory_is_made_reaches_caller(ready, break_it, width, error):
    break_it(ready)
    with pytest.raises(error):
        core.addPipingProject(ready.projects_directory, "Plant", "S1", width, 1080)
    path = os.path.join(ready.projects_directory, "Plant")
    assert os.listdir(path) == []
    assert core.addPipingProject(ready.projects_directory, "Plant", "S1", 1920, 1080) == ""


def test_remove_project_deletes_the_tree_and_stands_in_parent(ready):
    path = core.addPipingProject(ready.projects_directory, "Plant", "S1", 1920, 1080)
    core.addPipingStudy(path, "S2", 1920, 1080)
    host.clear_journal()
    assert core.removeProject(path) is None
    assert not os.path.exists(path)
    assert os.path.samefile(os.getcwd(), ready.projects_directory)
    assert host.names() == []
