"""Functions the batch tests hand to worker processes, which import them by name, and model files for
them. `scripted` collects a solution, or misbehaves as the model's node count says."""

import os
import time

import brennic_sim

FAILS, HANGS, CRASHES = 10, 11, 12      # node counts of the models `scripted` misbehaves on
CRASH_EXIT_CODE = 3


def scripted(solution):
    nodes = solution.NodeCount
    if nodes == FAILS:
        raise ValueError("collect failed on purpose")
    if nodes == HANGS:
        time.sleep(60)
    if nodes == CRASHES:
        os._exit(CRASH_EXIT_CODE)
    return {"solver": solution.SolverName, "nodes": nodes, "pid": os.getpid(),
            "sandbox": os.path.dirname(solution.InputFile)}


def model(folder, nodes, name="pipe.tarnel", kind="Olvaris"):
    """A model file with `nodes` nodes, alone in `folder`."""
    os.makedirs(str(folder), exist_ok=True)
    path = os.path.join(str(folder), name)
    brennic_sim.write_tarnel_file(path, kind=kind, nodes=range(1, nodes + 1))
    return path


def failing_solver_runs(installation):
    """A worker initializer: the simulated host, whose Norvex runs raise."""
    from brennic_computer.batch import simulated_host_initializer
    simulated_host_initializer(installation)()
    brennic_sim.host.fail("NorvexSolver.Run", ValueError("solver crashed"))
