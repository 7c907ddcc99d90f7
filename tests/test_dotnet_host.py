"""The .NET host's own machinery: compiling the assemblies once per set of
sources, and its members failing with .NET exceptions only."""

import os
import shutil

import pytest
import System

from support import core, host

pytestmark = pytest.mark.dotnet_only("the .NET host's build and configuration")


@pytest.fixture
def sources(tmp_path, monkeypatch):
    """A copy of the C# sources that the build reads."""
    from brennic_sim import dotnet_host

    copy = tmp_path / "csharp"
    shutil.copytree(dotnet_host.SOURCES, str(copy))
    monkeypatch.setattr(dotnet_host, "SOURCES", str(copy))
    return copy


def test_assemblies_are_compiled_once_per_set_of_sources(sources, monkeypatch):
    from brennic_sim import dotnet_host

    directory = host.directory
    monkeypatch.setattr(dotnet_host, "_compiler", lambda: pytest.fail("compiled again"))
    assert dotnet_host.build(directory) == directory
    before = dotnet_host.sources_digest()
    with open(str(sources / "Brennic.SDK" / "Application.cs"), "a") as stream:
        stream.write("// changed\n")
    assert dotnet_host.sources_digest() != before


def test_compile_error_names_the_assembly_and_leaves_nothing_half_built(sources, tmp_path):
    from brennic_sim import dotnet_host

    with open(str(sources / "Brennic.Helper" / "Json.cs"), "a") as stream:
        stream.write("not C#\n")
    target = tmp_path / "build"
    with pytest.raises(RuntimeError, match="compiling Brennic.Helper failed"):
        dotnet_host.build(str(target))
    assert os.listdir(str(target)) == []


def test_members_fail_with_dotnet_exceptions_only(ready, tmp_path):
    import pythoncom

    with pytest.raises(TypeError, match=r"\.NET exception"):
        host.fail("Model.SaveToFile", ValueError("a Python error"))
    host.fail("Model.SaveToFile", System.IO.IOException, times=1)
    with pytest.raises(System.IO.IOException, match="simulated failure of Model.SaveToFile"):
        core.createPipingTarnel().SaveToFile(str(tmp_path / "pipe.tarnel"))
    # The Python side's own members take Python errors.
    host.fail("pythoncom.CoInitialize", ValueError("served by Python"), times=1)
    with pytest.raises(ValueError, match="served by Python"):
        pythoncom.CoInitialize()
    assert host.names()[-1] == "pythoncom.CoInitialize"


def test_setting_overrides_reach_the_host_as_values(ready):
    settings = host.settings
    settings[("NORVEX", "MAX FIELD LENGTH")] = 12
    settings[("OLVARIS", "USE IMPERIAL NOTATION")] = "1"
    assert dict(settings) == {("NORVEX", "MAX FIELD LENGTH"): 12, ("OLVARIS", "USE IMPERIAL NOTATION"): "1"}
    controller = core._Application_.GetSettingsController()
    assert controller.GetSettingValue("NORVEX", "MAX FIELD LENGTH") == 12
    del settings[("NORVEX", "MAX FIELD LENGTH")]
    with pytest.raises(KeyError):
        settings[("NORVEX", "MAX FIELD LENGTH")]
    assert controller.GetSettingValue("NORVEX", "MAX FIELD LENGTH") == "20"   # the file's value again
