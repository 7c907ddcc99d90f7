"""Time per call of the module's host operations, against the host named by
--host (the simulated bridge, or the .NET assemblies through pythonnet).

    .venv/bin/python bench/bench_hosts.py
    BRENNIC_DOTNET_BUILD=build/dotnet .venv-dotnet/bin/python bench/bench_hosts.py --host dotnet

Each line gives the median time of one call over several rounds.
"""

import argparse
import contextlib
import io
import os
import statistics
import sys
import tempfile
import time
import warnings


def measure(name, call, rounds):
    call()  # the first call loads what it needs
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    # The module prints what it loads; the timings go to the real standard output.
    print(f"{name:<40} {statistics.median(times) * 1e6:10.1f} us", file=sys.__stdout__)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", choices=("sim", "dotnet"), default="sim")
    kind = parser.parse_args().host
    warnings.filterwarnings("ignore", "setDaemon", DeprecationWarning)

    import brennic_sim
    started = time.perf_counter()
    host = brennic_sim.start(kind)
    print(f"host {kind}: started in {time.perf_counter() - started:.2f} s")
    from brennic_computer import brennic_core as core
    from brennic_computer.testing import point_at

    with tempfile.TemporaryDirectory() as root:
        site = host.install(os.path.join(root, "site"))
        point_at(site)
        host.recording = False
        with contextlib.redirect_stdout(io.StringIO()):
            measure("setup_brennic_computer", lambda: core.setup_brennic_computer(
                site.directory, core.BrennicModule.All), 50)
            model = core.createPipingTarnel()
            path = os.path.join(root, "pipe.tarnel")
            measure("createPipingTarnel", core.createPipingTarnel, 200)
            measure("saveTarnel (with its .fre file)", lambda: core.saveTarnel(model, path), 100)
            measure("loadTarnel", lambda: core.loadTarnel(path), 200)
            measure("createCommand + executeCommand", lambda: core.executeCommand(
                core.createCommand("AddNode", model)), 200)

            def solve(solver, sandbox):
                def call():
                    core.solve(path, solver, sandbox)
                    core.disposeSolution()
                return call

            measure("solve Norvex in place + dispose", solve("Norvex", False), 50)
            measure("solve Norvex in a sandbox + dispose", solve("Norvex", True), 50)
            measure("solve Dodiz in a sandbox + dispose", solve("Dodiz", True), 50)
            projects = os.path.join(root, "projects")
            names = iter(range(10 ** 6))
            measure("addPipingProject", lambda: core.addPipingProject(projects, "P%d" % next(names), "S1",
                                                                     1920, 1080), 50)
            project = core.addPipingProject(projects, "Plant", "S1", 1920, 1080)
            studies = iter(range(10 ** 6))
            measure("addStructureStudy", lambda: core.addStructureStudy(project, "K%d" % next(studies),
                                                                       1920, 1080), 50)
            measure("inspectClass (indented)", lambda: core.inspectClass(model, True), 100)
            measure("findNameSpaceAndAssembly", lambda: core.findNameSpaceAndAssembly("Model"), 100)


if __name__ == "__main__":
    main()
