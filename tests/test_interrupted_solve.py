"""Ctrl+C while a solve waits for its worker: the interrupt arrives at once;
the abandoned run publishes nothing into _Solution_, disposes of its Solution
and removes its own sandbox when it ends (or at exit); the script may solve
again at once."""

import json
import os
import subprocess
import sys
import threading

import pytest
import System

from solving_support import IGNORE_SET_DAEMON, held_worker, pipe_file, solvers_loaded  # noqa: F401
from support import ON_DOTNET, core, host

pytestmark = IGNORE_SET_DAEMON
HELD_IN_RUN = pytest.mark.sim_only("the worker is held inside the simulated solver's Run")


def dispose_threads():
    return [call.thread for call in host.journal if call.name == "Solution.Dispose"]


@pytest.mark.parametrize("where", ["start", pytest.param("Run", marks=HELD_IN_RUN)])
def test_abandoned_run_publishes_nothing_and_removes_its_sandbox(pipe_file, system_temp, held_worker, where):
    worker = held_worker(where)
    with pytest.raises(KeyboardInterrupt):
        core.solve(pipe_file, "Norvex", True)
    [abandoned] = os.listdir(system_temp)
    assert core._Solution_ is None and core._tempDirectory_ is None

    # The script solves again at once: the abandoned run does not count.
    solution = core.solve(pipe_file, "Norvex", True)
    assert solution is core._Solution_ and solution.SolverName == "Norvex"
    sandbox = core._tempDirectory_

    worker.finish()

    # Neither the abandoned run's Solution nor the None of its start replaced the new one.
    assert core._Solution_ is solution and not solution.IsDisposed
    assert core._tempDirectory_ == sandbox and os.listdir(system_temp) == [os.path.basename(sandbox)]
    assert abandoned != os.path.basename(sandbox)
    assert len(host.calls("Solution")) == 2 and dispose_threads() == [worker.first_thread]
    assert set(host.com_balance().values()) == {0} and worker.first_thread in host.com_balance()

    core.disposeSolution()
    assert solution.IsDisposed and os.listdir(system_temp) == []


@pytest.mark.parametrize("outcome", ["fails", "raises"])
def test_abandoned_run_without_solution_still_removes_its_sandbox(pipe_file, system_temp, held_worker, monkeypatch,
                                                                   outcome):
    if outcome == "fails":
        host.answer("NorvexSolver.Run", 2)
    else:
        host.fail("NorvexSolver.Run", System.InvalidOperationException("solver crashed"))
    reported = []
    monkeypatch.setattr(threading, "excepthook", reported.append)
    worker = held_worker("start")
    with pytest.raises(KeyboardInterrupt):
        core.solve(pipe_file, "Norvex", True)
    core._Solution_ = published = object()  # what the script holds meanwhile

    worker.finish()

    assert core._Solution_ is published
    assert os.listdir(system_temp) == []
    assert [type(report.exc_value) for report in reported] == (
        [] if outcome == "fails" else [System.InvalidOperationException])
    assert host.com_balance() == {worker.first_thread: 0}


@HELD_IN_RUN
def test_interrupted_direct_dispatch_keeps_the_model_folder(pipe_file, held_worker):
    worker = held_worker("Run")
    model = core.loadTarnel(pipe_file)
    with pytest.raises(KeyboardInterrupt):
        core.solvePipingModel(model, pipe_file, "Norvex", os.path.dirname(pipe_file))
    core._Solution_ = published = object()

    worker.finish()

    assert core._Solution_ is published
    assert sorted(os.listdir(os.path.dirname(pipe_file))) == ["pipe.fre", "pipe.tarnel"]
    assert dispose_threads() == [worker.first_thread]


def test_interrupt_after_the_run_has_published_leaves_a_finished_solve(pipe_file, system_temp, held_worker):
    held_worker("after")
    with pytest.raises(KeyboardInterrupt):
        core.solve(pipe_file, "Norvex", True)
    # The run had published before the wait ended: its result and sandbox stay the module's.
    assert core._Solution_.SolverName == "Norvex" and not core._Solution_.IsDisposed
    assert os.listdir(system_temp) == [os.path.basename(core._tempDirectory_)]
    core.disposeSolution()
    assert os.listdir(system_temp) == [] and dispose_threads() == [host.current_thread()]


SIGINT_SCRIPT = r"""
import json, os, signal, sys, tempfile, threading, time, warnings
warnings.simplefilter("ignore")
import brennic_sim
host = brennic_sim.start()
from brennic_computer import brennic_core as core
from brennic_computer.testing import point_at
site, temp, model, mode = sys.argv[1:]
tempfile.tempdir = temp
site = host.install(site)
point_at(site)
core.setup_brennic_computer(site.directory, core.BrennicModule.Olvaris)
host.write_tarnel_file(model, kind="Olvaris", nodes=(1, 2, 3))
host.delay("NorvexSolver.Run", 1.0 if mode == "wait" else 600, times=1)

def interrupt_once_running():
    while "NorvexSolver.Run" not in host.names():
        time.sleep(0.01)
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=interrupt_once_running).start()
report = {}
try:
    core.solve(model, "Norvex", True)
except KeyboardInterrupt:
    report["interrupted"] = [core._Solution_, core._tempDirectory_, len(os.listdir(temp))]
second = core.solve(model, "Norvex", True)
report["second"] = os.path.basename(core._tempDirectory_)
if mode == "wait":
    # The abandoned run is done once its sandbox is gone (an interrupted join
    # may leave its thread marked as stopped, so joining it proves nothing).
    deadline = time.monotonic() + 60
    while len(os.listdir(temp)) > 1 and time.monotonic() < deadline:
        time.sleep(0.02)
    report["after"] = [core._Solution_ is second, second.IsDisposed, sorted(os.listdir(temp)),
                       sorted(set(host.com_balance().values())),
                       len([c for c in host.journal if c.name == "Solution.Dispose"])]
print(json.dumps(report))
"""


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT is delivered to a process differently on Windows")
@pytest.mark.parametrize("mode", ["wait", "exit"])
def test_real_ctrl_c_during_a_slow_solve(tmp_path, mode):
    # A process of its own: the interrupt is a real SIGINT, and the exit is the interpreter's.
    temp = tmp_path / "temp"
    temp.mkdir()
    done = subprocess.run([sys.executable, "-c", SIGINT_SCRIPT, str(tmp_path / "site"), str(temp),
                           str(tmp_path / "pipe.tarnel"), mode], capture_output=True, text=True, timeout=120)
    if mode == "exit" and ON_DOTNET:
        # pythonnet on Mono aborts the worker still waiting inside .NET at exit: the process ends in error.
        assert done.returncode != 0 and "ThreadAbortException" in done.stderr
    else:
        assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.splitlines()[-1])
    assert report["interrupted"] == [None, None, 1]
    if mode == "wait":
        assert report["after"] == [True, False, [report["second"]], [0], 1]
    # At exit the abandoned run's sandbox is gone, also while that run still waits in its solver.
    assert os.listdir(str(temp)) == [report["second"]]
