"""Running scripts against a simulated installation (one laid out by `brennic_sim.install`).

The application keeps its settings files at fixed places, which setup reads through the module's
globals `_settingsPath_` and `_dataSourcesPath_`; `point_at(installation)` points those at the files of
a simulated installation. The pytest fixtures built on it are those of the pytest plugin
`brennic_sim` (the package `brennic_pytest`).

    import brennic_sim
    brennic_sim.activate()                  # before importing brennic_computer
    import brennic_computer as cc
    from brennic_computer.testing import point_at

    site = brennic_sim.install("/tmp/site")
    point_at(site)
    cc.setup_brennic_computer(site.directory, cc.BrennicModule.All)
"""

from typing import Any

from . import messages


def point_at(installation: Any) -> None:
    """Point the module's settings paths at the settings files of `installation` (a
    `brennic_sim.Installation`, or anything with `settings_path` and `data_sources_path`)."""
    core = messages.core_module()
    core._settingsPath_ = installation.settings_path
    core._dataSourcesPath_ = installation.data_sources_path
