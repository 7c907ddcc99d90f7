"""createCommand and executeCommand: commands run by the command controller
on its current model, without the controller saving or reloading it."""

import pytest
import System

from support import core, host, refused_by_guard


@pytest.fixture
def saved_model(ready, tmp_path):
    """A piping model loaded from a file that holds layer 0 and two nodes; journal emptied."""
    path = str(tmp_path / "pipe.tarnel")
    host.write_tarnel_file(path, nodes=(5, 7))
    model = core.loadTarnel(path)
    host.clear_journal()
    return model, path


def layer_names(model):
    return [layer.Name for layer in model.Layers]


@pytest.mark.parametrize("call", [
    lambda: core.createCommand("AddLayer", object()),
    lambda: core.executeCommand(object()),
])
def test_before_setup_raises_guard_error(call):
    with refused_by_guard():
        call()
    assert host.journal == []


def test_create_points_controller_at_model_then_builds_command(saved_model):
    model, _ = saved_model
    from Brennic.Olvaris.Core import CustomCommand
    assert CustomCommand(model, "AddLayer").NeedToSaveModelAfterCommand is True
    host.clear_journal()

    command = core.createCommand("AddLayer", model)

    assert isinstance(command, CustomCommand)
    assert command.NeedToReloadModelAfterCommand is False
    assert command.NeedToSaveModelAfterCommand is False
    assert [(call.name, call.args) for call in host.journal] == [
        ("CommandController.model", (model,)),
        ("CustomCommand", (model, "AddLayer")),
        ("CustomCommand.NeedToReloadModelAfterCommand", (False,)),
        ("CustomCommand.NeedToSaveModelAfterCommand", (False,)),
    ]
    assert core._commandController_.model == model


def test_execute_changes_model_in_memory_only(saved_model):
    model, path = saved_model
    command = core.createCommand("RenumberNodes", model)
    host.clear_journal()

    assert core.executeCommand(command) is None

    assert host.names() == ["CommandController.AddCommand"]
    assert tuple(model.Nodes) == (10, 20)
    assert host.read_tarnel_file(path).nodes == (5, 7)


def test_latest_created_command_decides_the_controller_model(ready):
    first, second = core.createPipingTarnel(), core.createStructureTarnel()
    command_for_first = core.createCommand("AddLayer", first)
    core.createCommand("AddNode", second)

    core.executeCommand(command_for_first)

    assert core._commandController_.model == second
    assert layer_names(first) == ["0"]
    assert layer_names(second) == ["0", "Layer 1"]


def test_unknown_command_fails_after_controller_model_set(ready):
    model = core.createPipingTarnel()
    with pytest.raises(System.ArgumentException):
        core.createCommand("NoSuchCommand", model)
    assert core._commandController_.model == model


@pytest.mark.parametrize("call", [
    lambda model: core.createCommand("AddLayer", model),
    lambda model: core.executeCommand(object()),
])
def test_missing_controller_raises_attribute_error(ready, call):
    model = core.createPipingTarnel()
    core._commandController_ = None
    with pytest.raises(AttributeError):
        call(model)


def test_execute_passes_any_object_to_the_controller(ready):
    # The controller takes commands only: the bridge refuses another object before the host runs.
    with pytest.raises(TypeError, match="No method matches given arguments for CommandController.AddCommand"):
        core.executeCommand(object())
    assert host.calls("CommandController.AddCommand") == []


def test_failure_inside_command_propagates(saved_model):
    model, _ = saved_model
    command = core.createCommand("AddLayer", model)
    host.fail("CommandController.AddCommand", System.InvalidOperationException)
    with pytest.raises(System.InvalidOperationException):
        core.executeCommand(command)
