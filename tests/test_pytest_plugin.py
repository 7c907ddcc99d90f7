"""The pytest plugin brennic_sim, as a user's test session sees it: each session runs in a fresh
process, where the plugin is loaded from its entry point and nothing is active yet."""

import pytest

pytest_plugins = ["pytester"]
pytestmark = pytest.mark.sim_only("the pytest plugin serves the simulated host")

SCRIPT_TESTS = r"""
import os

import pytest

import brennic_sim


def test_model_saved_by_the_script(brennic, brennic_host, brennic_installation, tmp_path, capsys):
    path = str(tmp_path / "pipe.tarnel")
    brennic.saveTarnel(brennic.createPipingTarnel(), path)
    assert os.path.isfile(path)
    assert brennic_host is brennic_sim.host
    assert brennic_host.calls("Model.SaveToFile") == [(path,)]
    assert "BrennicApplication" not in brennic_host.names()
    assert brennic._dllPath_ == brennic_installation.extensions
    assert capsys.readouterr().out == "Brennic.Helper.dll loaded\n"   # setup's own lines are not the test's


def test_sandbox_solve_inside_tmp_path(brennic, tmp_path):
    path = str(tmp_path / "pipe.tarnel")
    brennic.saveTarnel(brennic.createPipingTarnel(), path)
    assert brennic.solve(path, "Norvex", True) is not None
    assert brennic._tempDirectory_.startswith(str(tmp_path))
    brennic.disposeSolution()


def test_configured_failure_reaches_the_script(brennic, brennic_host, tmp_path):
    brennic_host.fail("Model.SaveToFile", PermissionError)
    with pytest.raises(PermissionError):
        brennic.saveTarnel(brennic.createPipingTarnel(), str(tmp_path / "pipe.tarnel"))


def test_configured_answer_reaches_the_script(brennic, brennic_host, tmp_path):
    path = str(tmp_path / "pipe.tarnel")
    brennic.saveTarnel(brennic.createPipingTarnel(), path)
    brennic_host.answer("NorvexSolver.Run", 3)
    assert brennic.solve(path, "Norvex", False) is None


def test_failures_and_setup_do_not_carry_over(brennic_installation, brennic_host, tmp_path):
    import brennic_computer as cc

    assert (cc._validSetup_, cc._dlls_, cc._Application_) == (False, [], None)
    assert cc._settingsPath_ == brennic_installation.settings_path
    assert cc.setup_brennic_computer(brennic_installation.directory, cc.BrennicModule.Kestrand) is True
    cc.saveTarnel(cc.createStructureTarnel(), str(tmp_path / "frame.tarnel"))
    assert brennic_host.calls("Model.SaveToFile")
"""

ISOLATION_TESTS = r"""
import os
import sys
import tempfile

TEMPDIR = tempfile.gettempdir()
CWD = os.getcwd()


def test_nothing_active_before_fixtures_are_requested(request):
    assert request.config.pluginmanager.has_plugin("brennic_sim")
    assert "clr" not in sys.modules and "pythoncom" not in sys.modules
    assert "brennic_computer" not in sys.modules


def test_script_changing_the_module_state(brennic, brennic_installation, tmp_path):
    folder = brennic.addProjectFolder(str(tmp_path / "projects"), "Old")
    brennic.removeProjectFolder(folder)
    brennic.saveTarnel(brennic.createPipingTarnel(), str(tmp_path / "pipe.tarnel"))
    brennic._dataPath_ = "elsewhere"
    assert os.getcwd() != CWD and tempfile.gettempdir() != TEMPDIR


def test_everything_undone_afterwards():
    import brennic_sim
    from brennic_computer import brennic_core as core

    assert not brennic_sim.is_active() and "clr" not in sys.modules
    assert brennic_sim.host.journal == []
    assert (core._validSetup_, core._dlls_, core._Application_, core._dataPath_) == (False, [], None, None)
    assert core._settingsPath_ == "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"
    assert (os.getcwd(), tempfile.gettempdir()) == (CWD, TEMPDIR)
"""

# The usual layout of a user's test file: the package imported at the top, before any activation.
PACKAGE_IMPORTED_FIRST_TESTS = r"""
import brennic_computer as cc


def test_setup_through_the_imported_package(brennic_installation):
    assert cc.setup_brennic_computer(brennic_installation.directory, cc.BrennicModule.Olvaris) is True
    assert cc._validSetup_ is True


def test_fixture_package_is_the_imported_one(brennic):
    assert brennic is cc and cc._validOlvaris_ is True
"""

# A session that activates the simulation itself and sets the module up outside the fixtures.
USER_ACTIVATED_TESTS = r"""
import brennic_sim

brennic_sim.activate()

import brennic_computer as cc
from brennic_computer.testing import point_at


def test_set_up_without_fixtures(tmp_path):
    site = brennic_sim.install(str(tmp_path / "site"))
    point_at(site)
    assert cc.setup_brennic_computer(site.directory, cc.BrennicModule.All) is True


def test_fixtures_start_from_a_module_not_set_up(brennic_host):
    assert (cc._validSetup_, cc._dlls_) == (False, [])


def test_fixtures_work_after_a_reset_of_the_host(brennic):
    assert brennic.createPipingTarnel() is not None


def test_activation_and_module_state_of_the_session_kept():
    assert brennic_sim.is_active()
    assert cc._validSetup_ is True and "Brennic.SDK.dll" in cc._dlls_
"""


@pytest.mark.parametrize("source, passed", [
    (SCRIPT_TESTS, 5),
    (ISOLATION_TESTS, 3),
    (PACKAGE_IMPORTED_FIRST_TESTS, 2),
    (USER_ACTIVATED_TESTS, 4),
], ids=["script-tests", "isolation", "package-imported-first", "user-activated"])
def test_users_test_session(pytester, source, passed):
    pytester.makepyfile(test_user=source)
    result = pytester.runpytest_subprocess("-p", "no:cacheprovider")
    result.assert_outcomes(passed=passed)
