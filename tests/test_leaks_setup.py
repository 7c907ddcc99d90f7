"""Repeated calls of the set-up, loading, lookup and file functions, on their
success and error paths, leak neither memory nor references."""

import os

import pytest

from leakcheck import SIM_ONLY, assert_no_leak
from support import core

pytestmark = [SIM_ONLY, pytest.mark.usefixtures("quiet_host")]

SETTINGS = {"Families": [
    {"Name": "DODIZ", "SubFamilies": [{"Name": "PATH", "Settings": [{"Name": "WINDOWS SOLVER PATH", "Value": "d"}]}]},
    {"Name": "NORVEX", "SubFamilies": [{"Name": "PATH", "Settings": [{"Name": "SOLVER PATH", "Value": ""}]}]},
]}


def test_setup_and_loading(ready, capsys):
    directory = ready.directory
    name = "Brennic.SDK.dll"
    assert_no_leak(lambda: core.setup_brennic_computer(directory, core.BrennicModule.All), directory)
    assert_no_leak(lambda: core.load_dll(name), name)
    missing = "Missing.dll"
    assert_no_leak(lambda: core.load_dll(missing), missing)
    assert_no_leak(lambda: core.setup_brennic_computer(directory + "-missing", None), directory)
    capsys.readouterr()


def test_lookups():
    sources = {"CurrentDatasDirectory": "d", "CurrentProjectsDirectory": "p"}
    assert_no_leak(lambda: core.FindSolverPaths(SETTINGS), SETTINGS)
    assert_no_leak(lambda: core.FindSolverPaths({"Families": [{"Name": "DODIZ"}]}))
    assert_no_leak(lambda: core.FindDataProjectPaths(sources), sources)
    assert_no_leak(lambda: core.FindDataProjectPaths({}))


def test_file_utilities(tmp_path):
    source = tmp_path / "src"
    source.mkdir()
    (source / "a.thf").write_text("x")
    directory, ext = str(source), ".thf"
    assert_no_leak(lambda: core.find_first_file(directory, ext), directory, ext)
    assert_no_leak(lambda: core.find_first_file(directory + "-missing", ext), ext)

    def copy_and_remove():
        import shutil

        target = core.copyDirectoryToTemp(directory)
        shutil.rmtree(target)

    assert_no_leak(copy_and_remove, directory)
    assert_no_leak(lambda: core.copyDirectoryToTemp(directory + "-missing"), directory)


def test_argument_errors_and_guard():
    value = object()
    assert_no_leak(lambda: core.load_dll(value, dllname=value), value)
    assert_no_leak(lambda: core.solve(value, bogus=value), value)
    assert_no_leak(lambda: core.disposeSolution(value), value)
    assert_no_leak(lambda: core.getTarnel(value), value)
    assert os.getcwd()
