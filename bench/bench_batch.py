"""Wall time of solve_many on simulated models: 1 and 2 worker processes of the default pool, and a
Dask LocalCluster (2 worker processes, 1 thread each) when `distributed` is installed.

    .venv/bin/python bench/bench_batch.py [MODELS]

Each model sits in a folder of its own and is solved with Norvex in a sandbox; collect reads two
numbers of the solution. The times include starting the worker processes (the cluster is started
before the clock runs) and setting the module up once in each.
"""

import os
import sys
import tempfile
import time

import brennic_sim
from brennic_computer.batch import simulated_host_initializer, solve_many

NODES = 40


def displacement(solution):
    return solution.MaxDisplacement, solution.NodeCount


def models_in(root, count):
    paths = []
    for number in range(count):
        folder = os.path.join(root, "model-%03d" % number)
        os.makedirs(folder)
        path = os.path.join(folder, "pipe.tarnel")
        brennic_sim.write_tarnel_file(path, nodes=range(1, NODES + 1))
        paths.append(path)
    return paths


def timed(label, models, site, **options):
    started = time.perf_counter()
    results = solve_many(models, installation=site.directory, collect=displacement, progress=False,
                         initializer=simulated_host_initializer(site), **options)
    seconds = time.perf_counter() - started
    solved = sum(result.solved for result in results)
    solve_time = sum(result.elapsed for result in results) / len(results)
    print("%-28s %6.2f s  %6.1f models/s  (%d/%d solved, %.1f ms per solve in the worker)"
          % (label, seconds, len(models) / seconds, solved, len(models), 1000 * solve_time))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    with tempfile.TemporaryDirectory(prefix="brennic-bench-") as root:
        brennic_sim.activate()
        site = brennic_sim.install(os.path.join(root, "site"))
        models = models_in(os.path.join(root, "models"), count)
        print("%d simulated models, %s %s, %d processors"
              % (count, sys.implementation.name, sys.version.split()[0], os.cpu_count()))
        timed("default pool, 1 worker", models, site, max_workers=1)
        timed("default pool, 2 workers", models, site, max_workers=2)
        try:
            import distributed
        except ImportError:
            print("Dask LocalCluster: skipped (distributed is not installed)")
            return
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, distributed.Client(cluster) as client:
            timed("Dask LocalCluster, 2 workers", models, site, executor=client.get_executor())


if __name__ == "__main__":
    main()
