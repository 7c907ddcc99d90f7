"""Shared by the examples: a simulated installation in a temporary folder.

With the real application you need none of this: import brennic_computer and
call `setup_brennic_computer` with the installation folder, for example
r"C:\\Program Files\\Brennic\\Olvaris 2026.1".
"""

import contextlib
import tempfile

import brennic_sim

# The simulated host stands in for the .NET bridge (`clr`), COM (`pythoncom`)
# and the application; it must be active before brennic_computer is imported.
brennic_sim.activate()

import brennic_computer as cc  # noqa: E402


@contextlib.contextmanager
def simulated_site():
    """Lays out an installation in a temporary folder, sets the module up
    against it and yields (installation, workspace folder)."""
    with tempfile.TemporaryDirectory(prefix="brennic-example-") as root:
        # install() also points cc._settingsPath_ and cc._dataSourcesPath_
        # at the installation's two settings files.
        site = brennic_sim.install(root)
        if not cc.setup_brennic_computer(site.directory, cc.BrennicModule.All):
            raise SystemExit("setup failed: the installation has no Extensions folder")
        yield site, root


def step(title):
    print(f"\n== {title}")
