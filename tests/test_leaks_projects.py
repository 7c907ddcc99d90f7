"""Repeated calls of the project, study and introspection functions, on their
success and error paths, leak neither memory nor references."""

import os

import pytest

from brennic_sim import dotnet
from leakcheck import SIM_ONLY, assert_no_leak
from support import FailingShutil, core, host

pytestmark = [SIM_ONLY, pytest.mark.usefixtures("quiet_host")]


def attempt(call, cleanup):
    try:
        call()
    finally:
        cleanup()


@pytest.mark.parametrize("remove", ["removeProjectFolder", "removeProject"])
def test_folders(ready, tmp_path, monkeypatch, remove):
    remove = getattr(core, remove)
    directory, name = str(tmp_path), "Folder"
    folder = os.path.join(directory, name)
    assert_no_leak(lambda: (core.addProjectFolder(directory, name), remove(folder)), directory, name, folder)
    os.makedirs(folder)
    assert_no_leak(lambda: core.addProjectFolder(directory, name), directory, name)
    blocker = str(tmp_path / "blocker")
    open(blocker, "w").close()
    assert_no_leak(lambda: core.addProjectFolder(blocker, name), blocker, name)
    assert_no_leak(lambda: remove(blocker), blocker)
    relative = name + os.sep
    os.chdir(directory)
    assert_no_leak(lambda: (remove(relative), os.makedirs(folder)), relative)
    root = os.path.abspath(os.sep)
    monkeypatch.setattr(core, "shutil", FailingShutil(lambda: PermissionError("in use"), record=False))
    assert_no_leak(lambda: remove(root), root)
    assert_no_leak(lambda: remove(folder), folder)


def test_projects(ready):
    directory, name, study = ready.projects_directory, "Plant", "S1"
    path = os.path.join(directory, name)
    width, height = 1920, 1080
    for add in (core.addPipingProject, core.addStructureProject):
        assert_no_leak(lambda: (add(directory, name, study, width, height), core.removeProject(path)),
                       directory, name, study, width, height)
    wide = "wide"
    assert_no_leak(lambda: attempt(lambda: core.addPipingProject(directory, name, study, wide, height),
                                   lambda: core.removeProject(path)),
                   directory, name, wide)
    os.makedirs(path)
    assert_no_leak(lambda: core.addStructureProject(directory, name, study, width, height), directory, name)
    core._validOlvaris_ = False
    assert_no_leak(lambda: core.addPipingProject(directory, name, study, width, height), directory, name)


def test_studies(ready, capsys):
    path = core.addPipingProject(ready.projects_directory, "Plant", "S1", 1920, 1080)
    core.load_dll("Brennic.Helper.dll")
    capsys.readouterr()
    existing, new, copy = "S1", "S2", "S1-copy"
    width, height = 1365, 300
    for add in (core.addPipingStudy, core.addStructureStudy):
        assert_no_leak(lambda: (add(path, new, width, height), core.removeStudy(path, new)),
                       path, new, width, height)
    assert_no_leak(lambda: core.addPipingStudy(path, existing, width, height), path, existing)
    missing = path + os.sep
    assert_no_leak(lambda: core.addStructureStudy(missing, new, width, height), missing, new)
    assert_no_leak(lambda: core.removeStudy(missing, existing), missing, existing)
    wide = "wide"
    assert_no_leak(lambda: core.addPipingStudy(path, new, wide, height), path, new, wide)
    assert_no_leak(lambda: (core.duplicateStudy(path, existing, copy), core.removeStudy(path, copy)),
                   path, existing, copy)
    assert_no_leak(lambda: core.duplicateStudy(path, new, copy), path, new, copy)
    assert_no_leak(lambda: core.removeStudy(path, new), path, new)
    assert_no_leak(lambda: core.removeStudy(path, existing), path, existing)
    host.fail("ProjectViewModel.DuplicateCurrentStudy", dotnet.IOException)
    assert_no_leak(lambda: core.duplicateStudy(path, existing, copy), path, existing, copy)


def test_introspection(ready):
    from Brennic.Olvaris.Core import Model

    # Any true value asks for indentation; a private one, since the refcount of True is everybody's.
    indent, found, unknown = object(), "Model", "NoSuchClass"
    assert_no_leak(lambda: core.inspectClass(Model, indent), Model, indent)
    assert_no_leak(lambda: core.inspectClass(None, indent), indent)
    assert_no_leak(lambda: core.findNameSpaceAndAssembly(found), found)
    assert_no_leak(lambda: core.findNameSpaceAndAssembly(unknown), unknown)
    core._dllPath_ = os.path.join(ready.directory, "missing")
    assert_no_leak(lambda: core.findNameSpaceAndAssembly(found), found)


def test_before_setup(tmp_path):
    directory, name, value = str(tmp_path), "Plant", object()
    assert_no_leak(lambda: core.addProjectFolder(directory, name), directory, name)
    assert_no_leak(lambda: core.removeProject(directory), directory)
    assert_no_leak(lambda: core.addStructureStudy(directory, name, 1, 1), directory, name)
    assert_no_leak(lambda: core.duplicateStudy(directory, name, value), value)
    assert_no_leak(lambda: core.inspectClass(value, value), value)
