"""Repeated calls of the model functions, on their success and error paths,
leak neither memory nor references."""

import os

import pytest

from leakcheck import SIM_ONLY, assert_no_leak
from support import core, host

pytestmark = [SIM_ONLY, pytest.mark.usefixtures("quiet_host")]


def test_model_files(ready, work):
    model = core.createPipingTarnel()
    path = str(work / "pipe.tarnel")
    damaged = str(work / "damaged.tarnel")
    with open(damaged, "w") as stream:
        stream.write("not a model")
    missing = str(work / "missing.tarnel")
    directory = str(work)

    assert_no_leak(lambda: core.saveTarnel(model, path), model, path)
    assert_no_leak(lambda: core.saveTarnel(None, path), path)
    assert_no_leak(lambda: core.loadTarnel(path), path)
    assert_no_leak(lambda: core.loadTarnel(damaged), damaged)
    assert_no_leak(lambda: core.loadTarnel(missing), missing)
    assert_no_leak(lambda: core.getTarnel(directory), directory)
    assert_no_leak(lambda: core.getTarnel(missing), missing)


def test_model_creation(ready, work):
    from Brennic.SDK import BrennicModule
    kind = BrennicModule.Kestrand
    assert_no_leak(core.createPipingTarnel)
    assert_no_leak(core.createStructureTarnel)
    assert_no_leak(lambda: core.createTarnel(kind), kind)
    wrong = core.BrennicModule.Olvaris
    assert_no_leak(lambda: core.createTarnel(wrong), wrong)


def test_fre_writer(ready, work):
    model = core.createPipingTarnel()
    path = str(work / "pipe.tarnel")
    assert_no_leak(lambda: core.writeFreFile(model, path), model, path)

    host.settings[("NORVEX", "GENERATE DLCS INLINE")] = "true"
    assert_no_leak(lambda: core.writeFreFile(model, path), model, path)

    host.answer("BrennicApplication.GetSettingsController", None)
    assert_no_leak(lambda: core.writeFreFile(model, path), model, path)

    os.remove(os.path.join(core._dllPath_, "Brennic.Norvex.lib"))
    assert_no_leak(lambda: core.writeFreFile(model, path), model, path)


def test_custom_commands(ready, work):
    path = str(work / "pipe.tarnel")
    host.write_tarnel_file(path)
    model = core.loadTarnel(path)
    name, unknown = "RenumberNodes", "NoSuchCommand"
    command = core.createCommand(name, model)

    assert_no_leak(lambda: core.createCommand(name, model), name, model)
    assert_no_leak(lambda: core.createCommand(unknown, model), unknown, model)
    assert_no_leak(lambda: core.executeCommand(command), command)
    stranger = object()
    assert_no_leak(lambda: core.executeCommand(stranger), stranger)


def test_guard_errors():
    value = object()
    assert_no_leak(lambda: core.loadTarnel(value), value)
    assert_no_leak(lambda: core.saveTarnel(value, value), value)
    assert_no_leak(lambda: core.writeFreFile(value, value), value)
    assert_no_leak(lambda: core.createCommand(value, value), value)
    assert_no_leak(lambda: core.executeCommand(value), value)
    assert_no_leak(core.createPipingTarnel)
