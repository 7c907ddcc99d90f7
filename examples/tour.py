"""A first tour of brennic_computer against a simulated installation.

On a workstation with the real application you would skip the two
`brennic_sim` lines and call `setup_brennic_computer` with the installation
folder, for example "C:\\Program Files\\Brennic\\Olvaris 2026.1".
"""

import sys
import tempfile

import brennic_sim

# The simulated host stands in for the .NET bridge, COM and the application.
brennic_sim.activate()

import brennic_computer as cc  # noqa: E402  (imported once the bridge is there)


def step(title):
    print(f"\n== {title}")


def main(workspace):
    step("Set up against an installation")
    # Lays out an installation and its two settings files, and points
    # cc._settingsPath_ and cc._dataSourcesPath_ at those files.
    site = brennic_sim.install(workspace)
    valid = cc.setup_brennic_computer(site.directory, cc.BrennicModule.Olvaris)
    print("setup returned:", valid)
    print("installation folder:", cc._exePath_)
    print("assemblies folder:  ", cc._dllPath_)
    print("Dodiz solver:       ", cc._Dodiz_)
    print("Norvex solver:      ", cc._Norvex_)
    print("data directory:     ", cc._dataPath_)
    print("projects directory: ", cc._projectPath_)
    print("loaded so far:      ", cc._dlls_)
    return 0 if valid else 1


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="brennic-tour-") as workspace:
        sys.exit(main(workspace))
