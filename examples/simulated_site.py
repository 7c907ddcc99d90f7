"""Shared by the examples: a simulated installation in a temporary folder.

With the real application you need none of this: import brennic_computer and
call `setup_brennic_computer` with the installation folder, for example
r"C:\\Program Files\\Brennic\\Olvaris 2026.1".

The examples run against the simulated host (brennic_sim stands in for the
.NET bridge `clr`, for `pythoncom` and for the application), or, with the
environment variable BRENNIC_HOST=dotnet, against the simulated application's
.NET assemblies driven through pythonnet's real `clr`.
"""

import contextlib
import tempfile

import brennic_sim

# The host must be started before brennic_computer is imported.
host = brennic_sim.start()

import brennic_computer as cc  # noqa: E402
from brennic_computer.testing import point_at  # noqa: E402


@contextlib.contextmanager
def simulated_site():
    """Lays out an installation in a temporary folder, sets the module up
    against it and yields (installation, workspace folder)."""
    with tempfile.TemporaryDirectory(prefix="brennic-example-") as root:
        site = host.install(root)
        # Where the application keeps its settings (C:\ProgramData\... on Windows).
        point_at(site)
        if not cc.setup_brennic_computer(site.directory, cc.BrennicModule.All):
            raise SystemExit("setup failed: the installation has no Extensions folder")
        yield site, root


def step(title):
    print(f"\n== {title}")
