"""The script ends while daemon threads are inside module functions (a listing
that keeps giving the interpreter lock up, a slow solver run, a solve waiting
for its worker): the process exits normally and quietly, as it would with
plain Python functions."""

import os
import subprocess
import sys

import pytest

EXIT_SCRIPT = r"""
import os, sys, threading, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)
import brennic_sim
host = brennic_sim.start()
from brennic_computer import brennic_core as core
from brennic_computer.testing import point_at
site, listing, model = sys.argv[1:]
site = host.install(site)
point_at(site)
core.setup_brennic_computer(site.directory, core.BrennicModule.Olvaris)
for name in ("Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Norvex.Core.dll"):
    core.load_dll(name)
host.write_tarnel_file(model, kind="Olvaris", nodes=(1, 2, 3))
tarnel = core.loadTarnel(model)
host.delay("NorvexSolver.Run", 0.002)

def forever(step):
    def loop():
        while True:
            step()
    threading.Thread(target=loop, daemon=True).start()

forever(lambda: core.find_first_file(listing, ".nomatch"))
forever(lambda: core.find_first_file(listing, ".nomatch"))
forever(lambda: core._NorvexSolve(tarnel, model, os.path.dirname(model)))
forever(lambda: core.solve(model, "Norvex", False))
time.sleep(0.1)
"""

RUNS = 8

pytestmark = pytest.mark.sim_only("the script's threads run in the simulated host's slow solver")


@pytest.fixture(scope="module")
def listing(tmp_path_factory):
    """A folder of 3,000 files: each listing gives the interpreter lock up for every entry."""
    folder = tmp_path_factory.mktemp("listing")
    for i in range(3000):
        open(os.path.join(str(folder), "entry%05d.dat" % i), "w").close()
    return str(folder)


def test_exit_with_daemon_threads_inside_module_functions(tmp_path, listing):
    runs = []
    for run in range(RUNS):
        folder = tmp_path / str(run)
        folder.mkdir()
        arguments = [str(folder / "site"), listing, str(folder / "model" / "pipe.tarnel")]
        os.makedirs(str(folder / "model"))
        runs.append(subprocess.Popen([sys.executable, "-c", EXIT_SCRIPT] + arguments, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, universal_newlines=True))
    for process in runs:
        out, err = process.communicate(timeout=120)
        assert (process.returncode, err) == (0, "")
