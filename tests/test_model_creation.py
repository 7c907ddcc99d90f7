"""createTarnel, createPipingTarnel and createStructureTarnel: a host model
of the host's application kind holding one layer "0"."""

import os

import pytest
import System

from support import core, host, refused_by_guard

CREATORS = [("createPipingTarnel", "Olvaris", "PipingCode"), ("createStructureTarnel", "Kestrand", "StructureCode")]


def host_kinds():
    from Brennic.SDK import BrennicModule
    return BrennicModule


@pytest.mark.parametrize("call", [
    lambda: core.createPipingTarnel(),
    lambda: core.createStructureTarnel(),
    lambda: core.createTarnel(core.BrennicModule.Olvaris),
])
def test_before_setup_raises_guard_error(call):
    with refused_by_guard():
        call()
    assert host.journal == []


@pytest.mark.parametrize("creator, kind, code", CREATORS)
def test_creates_model_of_host_kind_with_layer_zero(ready, loads, creator, kind, code):
    model = getattr(core, creator)()

    host_kind = getattr(host_kinds(), kind)
    assert loads == ["Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Olvaris.Core.dll"]
    assert [name for name in host.names() if name != "clr.AddReference"] == [
        "Model", "Layer", "Model.Layers", "Layers.Add"]
    assert host.calls("Model") == [(host_kind,)]
    assert host.calls("Layer") == [("0",)]
    assert model.Kind == host_kind
    assert [layer.Name for layer in model.Layers] == ["0"]
    assert len(model.Nodes) == 0
    assert type(model.CalculationCode).__name__ == code


@pytest.mark.parametrize("creator, kind, code", CREATORS)
def test_public_creators_go_through_create_tarnel(ready, monkeypatch, creator, kind, code):
    received = []
    monkeypatch.setattr(core, "createTarnel", lambda module: received.append(module) or "made")
    assert getattr(core, creator)() == "made"
    assert received == [getattr(host_kinds(), kind)]


def test_each_call_returns_a_new_model(ready):
    first, second = core.createPipingTarnel(), core.createPipingTarnel()
    assert first != second
    assert first.Layers != second.Layers


def test_create_tarnel_loads_helper_and_core_only(ready, loads):
    core.createTarnel(host_kinds().Kestrand)
    assert loads == ["Brennic.Helper.dll", "Brennic.Olvaris.Core.dll"]


@pytest.mark.parametrize("module", [core.BrennicModule.Olvaris, 0, None])
def test_create_tarnel_passes_its_argument_unchanged(ready, module):
    # The host's constructor takes its own kind only; the bridge refuses anything else before the host runs.
    with pytest.raises(TypeError, match="No method matches given arguments for Model"):
        core.createTarnel(module)
    assert host.calls("Model") == []


@pytest.mark.parametrize("member", ["Layer", "Layers.Add"])
def test_host_failures_propagate(ready, member):
    host.fail(member, System.InvalidOperationException)
    with pytest.raises(System.InvalidOperationException):
        core.createPipingTarnel()


def test_missing_helper_assembly_propagates(ready):
    os.remove(os.path.join(ready.extensions, "Brennic.Helper.dll"))
    with pytest.raises(FileNotFoundError, match="Brennic.Helper.dll"):
        core.createPipingTarnel()
    assert host.calls("Model") == []
