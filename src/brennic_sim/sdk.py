"""Brennic.SDK: the application object, its settings controller and the application kinds."""

import enum

from . import assemblies, installation
from ._host import host

__all__ = ["BrennicApplication", "SettingsController", "BrennicModule", "BrennicClassInspector"]


class BrennicModule(enum.Enum):
    """The host's application kinds (a type of its own, unrelated to the scripting module's enum).
    As the bridge shows a .NET enumeration: int() gives the number, str() the member's name, `value__`
    the number; a member equals no plain number."""
    Olvaris = 0
    Kestrand = 1

    def __int__(self):
        return self.value

    __index__ = __int__

    def __str__(self):
        return self.name

    @property
    def value__(self):
        return self.value


class SettingsController:
    def __init__(self, settings_path):
        self._settings_path = settings_path

    @property
    def SettingsPath(self):
        return self._settings_path

    def GetSettingValue(self, category, name):
        """`host.settings[(category, name)]` when set, else the value in the settings file (None when absent)."""
        host.enter("SettingsController.GetSettingValue", category, name)
        key = (category, name)
        if key in host.settings:
            value = host.settings[key]
        elif self._settings_path is None:
            value = None
        else:
            value = installation.find_setting(installation.read_settings(self._settings_path), category, name)
        return host.result("SettingsController.GetSettingValue", value)


class BrennicApplication:
    """Reads the settings file paths that the referenced SDK assembly file records."""

    def __init__(self):
        host.enter("BrennicApplication")
        self._settings_path, self._data_sources_path = _recorded_settings_paths()
        self._controller = SettingsController(self._settings_path)

    @property
    def SettingsPath(self):
        return self._settings_path

    @property
    def DataSourcesPath(self):
        return self._data_sources_path

    def GetSettingsController(self):
        host.enter("BrennicApplication.GetSettingsController")
        return host.result("BrennicApplication.GetSettingsController", self._controller)


def _recorded_settings_paths():
    sdk_path = host.assemblies.get("Brennic.SDK")
    if sdk_path is not None:
        try:
            properties = assemblies.read_assembly_file(sdk_path).properties
        except OSError:
            pass    # the file went away after loading; the loaded assembly stays usable
        else:
            return properties.get("SettingsPath"), properties.get("DataSourcesPath")
    if host.installation is not None:
        return host.installation.settings_path, host.installation.data_sources_path
    return None, None


def __getattr__(name):
    # The inspector lives in its own file; offer it here as the SDK namespace does.
    if name == "BrennicClassInspector":
        try:
            from .inspector import BrennicClassInspector
        except ImportError as exc:
            raise AttributeError("BrennicClassInspector is not available: %s" % exc) from exc
        return BrennicClassInspector
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


