"""solve_many and `python -m brennic_computer solve`: one result per model whatever happens to it,
worker processes that set up once and solve one model at a time, timeouts, crashes, Ctrl+C, and a
Dask cluster as the executor."""

import concurrent.futures as cf
import functools
import glob
import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import brennic_sim
from batch_support import CRASH_EXIT_CODE, CRASHES, FAILS, HANGS, failing_solver_runs, model, scripted
from brennic_computer import _process_pool, batch
from brennic_computer.batch import FAILED, NO_SOLUTION, SOLVED, solve_many
from support import core, install

pytestmark = [pytest.mark.filterwarnings("ignore:setDaemon:DeprecationWarning"),
              pytest.mark.sim_only("the workers start the simulated host (simulated_host_initializer)")]


@pytest.fixture
def site(tmp_path):
    """A simulated installation, which the module of this process points at too (for executors of
    threads)."""
    return install(tmp_path / "site")


def run(models, site, **options):
    options.setdefault("initializer", batch.simulated_host_initializer(site))
    return solve_many(models, installation=site.directory, progress=False, **options)


def leftover_sandboxes(system_temp):
    return glob.glob(os.path.join(system_temp, batch.SANDBOX_ROOT_PREFIX + "*"))


def test_each_model_gets_its_result_in_the_order_given(site, tmp_path, system_temp):
    junk = tmp_path / "junk" / "junk.tarnel"
    junk.parent.mkdir()
    junk.write_text("not a model")
    models = [model(tmp_path / "a", 3), str(tmp_path / "missing.tarnel"), model(tmp_path / "b", FAILS), str(junk),
              model(tmp_path / "c", 4, kind="Kestrand")]
    seen = []

    results = run(models, site, collect=scripted, max_workers=2,
                  on_result=lambda result, done, total: seen.append((result.model, done, total)))

    assert [(r.model, r.status) for r in results] == [
        (models[0], SOLVED), (models[1], NO_SOLUTION), (models[2], FAILED), (models[3], NO_SOLUTION),
        (models[4], SOLVED)]
    solved, missing, failed, invalid, structure = results
    assert solved.collected["solver"] == "Norvex" and solved.collected["nodes"] == 3
    assert structure.collected["solver"] == "Dodiz"      # structure models are solved with Dodiz
    assert (missing.printed, missing.reason) == (("Invalid filename",), "Invalid filename")
    assert (invalid.printed, invalid.reason) == (("Invalid tarnel",), "Invalid tarnel")
    assert failed.reason == "ValueError: collect failed on purpose"
    assert failed.error.type == "ValueError" and "scripted" in failed.error.traceback
    assert all(r.solver == "Norvex" and r.worker_error is None and r.elapsed >= 0 for r in results)
    assert sorted(m for m, _, _ in seen) == sorted(models)
    assert [(done, total) for _, done, total in seen] == [(done, 5) for done in range(1, 6)]
    # Every model was solved in a sandbox of the batch's own folder, which is gone.
    assert {os.path.dirname(r.collected["sandbox"]) for r in (solved, structure)} == {
        os.path.join(system_temp, os.path.basename(os.path.dirname(solved.collected["sandbox"])))}
    assert not os.path.exists(solved.collected["sandbox"])
    assert leftover_sandboxes(system_temp) == []
    assert json.loads(json.dumps([r.to_dict() for r in results]))[2]["error"]["type"] == "ValueError"


def test_worker_exception_report_and_missing_solver_path(site, tmp_path):
    models = [model(tmp_path / "a", 2)]
    initializer = functools.partial(failing_solver_runs, site)

    [crashed] = run(models, site, initializer=initializer)
    [no_path] = run(models, brennic_sim.install(str(tmp_path / "other"), norvex=False))

    assert crashed.status == NO_SOLUTION and crashed.printed == ()
    assert crashed.worker_error.type == "ValueError" and crashed.worker_error.message == "solver crashed"
    assert "Traceback" in crashed.worker_error.traceback
    assert crashed.reason == "the solver run raised ValueError: solver crashed"
    assert no_path.status == NO_SOLUTION and no_path.worker_error is None
    assert no_path.reason.startswith("no path is configured for the Norvex solver in '%s'"
                                     % os.path.join(str(tmp_path / "other"), "ProgramData", "Brennic", "Olvaris",
                                                    "Settings", "Olvaris.settings"))


def test_setup_failure_fails_every_model_and_shared_inputs_are_refused(site, tmp_path):
    refused = run([model(tmp_path / "a", 2)], brennic_sim.install(str(tmp_path / "bare"), extensions=False))
    assert refused[0].status == FAILED
    assert refused[0].reason.startswith("setup failed: RuntimeError: setup_brennic_computer returned False")

    together = [model(tmp_path / "shared", 2, "one.tarnel"), model(tmp_path / "shared", 3, "two.tarnel")]
    alone = model(tmp_path / "alone", 4)
    results = run(together + [alone], site, max_workers=1)
    assert [r.status for r in results] == [FAILED, FAILED, SOLVED]
    assert "2 models of '%s' would all take their solver input from its conception.fre" % (tmp_path / "shared") \
        in results[0].reason
    # With its own .fre, a model no longer shares the folder's conception.fre.
    (tmp_path / "shared" / "two.fre").write_text("")
    assert batch.shared_solver_inputs(together) == {}
    assert run(together, site, solver="Dodiz", max_workers=1)[0].status == SOLVED


def test_any_executor_one_solve_at_a_time_per_process(site, tmp_path, monkeypatch):
    solving, overlaps, solve = [0], [], core.solve

    def watched(*args):
        solving[0] += 1
        overlaps.append(solving[0])
        time.sleep(0.02)
        try:
            return solve(*args)
        finally:
            solving[0] -= 1

    monkeypatch.setattr(core, "solve", watched)
    models = [model(tmp_path / str(n), n) for n in range(1, 9)]
    with cf.ThreadPoolExecutor(4) as threads:
        results = run(models, site, executor=threads, collect=scripted, initializer=None)
    assert [r.status for r in results] == [SOLVED] * 8
    assert overlaps == [1] * 8
    assert [r.collected["nodes"] for r in results] == list(range(1, 9))


def test_timeout_abandons_the_solve_and_a_crash_fails_one_model(site, tmp_path, system_temp):
    models = [model(tmp_path / "hangs", HANGS), model(tmp_path / "crashes", CRASHES)] + \
             [model(tmp_path / str(n), n) for n in range(1, 4)]
    started = time.monotonic()
    results = run(models, site, collect=scripted, max_workers=2, timeout=1)
    assert time.monotonic() - started < 30
    hung, crashed = results[:2]
    assert hung.status == FAILED and hung.reason == "TimeoutError: the solve took longer than 1 s and was abandoned"
    assert crashed.status == FAILED and crashed.error.type.endswith("WorkerDied")
    assert "exit code %d" % CRASH_EXIT_CODE in crashed.reason
    assert [r.status for r in results[2:]] == [SOLVED] * 3
    assert leftover_sandboxes(system_temp) == []


@pytest.mark.parametrize("options, error", [
    (dict(solver="norvex"), "solver must be 'Dodiz' or 'Norvex'"),
    (dict(module="Piping"), "module must be a BrennicModule member or one of All, Olvaris, Kestrand"),
    (dict(timeout=0), "timeout must be a positive number"),
    (dict(executor=cf.ThreadPoolExecutor(1), max_workers=2), "max_workers sizes the default pool"),
    (dict(collect=lambda solution: 1), "collect must reach the worker processes by name"),
])
def test_arguments_refused_before_anything_starts(site, tmp_path, options, error):
    with pytest.raises((ValueError, TypeError), match=error):
        run([model(tmp_path / "a", 1)], site, **options)


def test_progress_bar_only_when_asked_or_on_a_terminal(site, tmp_path, capsys):
    models = [model(tmp_path / "a", 1)]
    solve_many(models, installation=site.directory, initializer=batch.simulated_host_initializer(site))
    assert capsys.readouterr().err == ""        # not a terminal
    solve_many(models, installation=site.directory, initializer=batch.simulated_host_initializer(site), progress=True)
    assert "1/1" in capsys.readouterr().err


# -- the worker pool --------------------------------------------------------------------------------

def test_pool_replaces_a_worker_that_ends_and_terminate_stops_them():
    pool = _process_pool.WorkerPool(1)
    try:
        assert pool.submit(os.getpid).result(timeout=60) != os.getpid()
        first = pool.submit(os.getpid).result(timeout=60)
        with pytest.raises(_process_pool.WorkerDied, match=r"ended \(exit code 7\)"):
            pool.submit(os._exit, 7).result(timeout=60)
        assert pool.submit(os.getpid).result(timeout=60) != first
        running, waiting = pool.submit(time.sleep, 60), pool.submit(os.getpid)
        time.sleep(0.5)
    finally:
        pool.terminate()
    with pytest.raises(_process_pool.WorkerDied, match="stopped"):
        running.result(timeout=0)
    assert waiting.cancelled()
    with pytest.raises(RuntimeError, match="after shutdown"):
        pool.submit(os.getpid)


# -- Ctrl+C -----------------------------------------------------------------------------------------

INTERRUPTED_SCRIPT = textwrap.dedent("""\
    import json, sys
    import brennic_sim
    from brennic_computer import batch
    from batch_support import scripted

    if __name__ == "__main__":
        brennic_sim.activate()
        site = brennic_sim.install(sys.argv[1])
        def finished(result, done, total):
            print("finished", result.model, flush=True)
        try:
            batch.solve_many(sys.argv[2:], installation=site.directory, collect=scripted, max_workers=1,
                             initializer=batch.simulated_host_initializer(site), on_result=finished)
        except batch.BatchInterrupted as interrupted:
            print(json.dumps({"results": [r.to_dict() for r in interrupted.results],
                              "unfinished": interrupted.unfinished}), flush=True)
            raise
""")


@pytest.mark.skipif(sys.platform == "win32", reason="sends SIGINT")
def test_ctrl_c_stops_workers_removes_sandboxes_and_keeps_results(tmp_path):
    temp = tmp_path / "temp"
    temp.mkdir()
    models = [model(tmp_path / "quick", 2), model(tmp_path / "hangs", HANGS), model(tmp_path / "waits", 3),
              model(tmp_path / "also-waits", 4)]
    env = dict(os.environ, TMPDIR=str(temp), PYTHONPATH=os.pathsep.join(sys.path))
    script = tmp_path / "interrupted.py"
    script.write_text(INTERRUPTED_SCRIPT)
    process = subprocess.Popen([sys.executable, str(script), str(tmp_path / "site")] + models, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert process.stdout.readline() == "finished %s\n" % models[0]
        deadline = time.monotonic() + 60
        while not glob.glob(str(temp / "brennic-batch-*" / "*" / "pipe.tarnel")):   # the hanging model's sandbox
            assert time.monotonic() < deadline
            time.sleep(0.05)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
    finally:
        process.kill()
    report = json.loads(out.splitlines()[-1])
    assert [r["model"] for r in report["results"]] == [models[0]]
    assert report["unfinished"] == models[1:]
    assert "BatchInterrupted: batch interrupted: 1 models finished, 3 not" in err and process.returncode != 0
    assert os.listdir(str(temp)) == []
    worker = report["results"][0]["collected"]["pid"]
    with pytest.raises(OSError):
        os.kill(worker, 0)


# -- the command ------------------------------------------------------------------------------------

def run_command(*arguments, cwd):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-m", "brennic_computer", "solve"] + list(arguments), capture_output=True,
                          text=True, env=env, cwd=str(cwd), timeout=300)


def test_solve_command_table_json_and_exit_status(tmp_path):
    models = [model(tmp_path / "a", 2), model(tmp_path / "b", 3, kind="Kestrand")]
    done = run_command(str(tmp_path / "site"), *models, "--simulated", "--workers", "2", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].split() == ["STATUS", "TIME", "SOLVER", "MODEL", "REASON"]
    assert [line.split()[0] for line in lines[1:3]] == [SOLVED, SOLVED]
    assert lines[-1] == "2 models: 2 solved"

    done = run_command(str(tmp_path / "site"), models[0], str(tmp_path / "nope.tarnel"), "--simulated", "--json",
                       "--solver", "Dodiz", "--no-sandbox", cwd=tmp_path)
    assert done.returncode == 1, done.stderr
    report = json.loads(done.stdout)
    assert [(r["status"], r["solver"], r["reason"]) for r in report["results"]] == [
        (SOLVED, "Dodiz", ""), (NO_SOLUTION, "Dodiz", "Invalid filename")]
    assert (report["unfinished"], report["interrupted"]) == ([], False)


# -- a Dask cluster ---------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def dask_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None) \
            as cluster, distributed.Client(cluster) as client:
        yield client


def test_dask_cluster_as_executor(dask_client, site, tmp_path):
    models = [model(tmp_path / str(n), n) for n in range(1, 7)] + [model(tmp_path / "fails", FAILS)]
    results = run(models, site, executor=dask_client.get_executor(), collect=scripted)
    assert [r.status for r in results] == [SOLVED] * 6 + [FAILED]
    assert [r.collected["nodes"] for r in results[:6]] == list(range(1, 7))
    assert len({r.collected["pid"] for r in results[:6]}) <= 2 and os.getpid() not in {
        r.collected["pid"] for r in results[:6]}
