"""Set up the module and look at what setup found."""

# simulated_site activates the simulated host, so it comes before brennic_computer.
from simulated_site import simulated_site, step  # isort: skip

import brennic_computer as cc  # noqa: E402


def main():
    with simulated_site() as (site, _):
        step("Setup")
        print("set up:             ", cc._validSetup_)
        print("installation folder:", cc._exePath_)
        print("assemblies folder:  ", cc._dllPath_)
        print("Dodiz solver:       ", cc._Dodiz_)
        print("Norvex solver:      ", cc._Norvex_)
        print("data directory:     ", cc._dataPath_)
        print("projects directory: ", cc._projectPath_)
        print("assemblies loaded:  ", cc._dlls_)


if __name__ == "__main__":
    main()
