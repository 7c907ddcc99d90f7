"""Solving many models, each in a worker process: `solve_many`.

The module holds one solution per process, so a batch spreads its models over worker processes:
by default a pool of spawned processes on this machine, or any concurrent.futures Executor (a Dask
cluster's `Client(...).get_executor()` spreads them over machines). A worker process sets the module
up once, then solves its models one at a time: solve, `collect(solution)` into plain data, dispose
of the solution and its sandbox. Every model gets a ModelResult, whatever happens to it.

    from brennic_computer.batch import solve_many

    def displacement(solution):     # at module level: worker processes import it by name
        return solution.MaxDisplacement

    if __name__ == "__main__":      # worker processes import the main script again
        results = solve_many(paths, installation=r"C:\\Program Files\\Brennic\\Olvaris 2026.1",
                             collect=displacement)
"""

from __future__ import annotations

import collections
import concurrent.futures as cf
import dataclasses
import functools
import os
import pickle
import shutil
import sys
import tempfile
import threading
import time
import uuid
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

from . import messages
from ._process_pool import WorkerPool, retire_after_task
from .solution import no_solution_reason
from .worker_errors import ErrorReport, captured_worker_errors

__all__ = ["solve_many", "ModelResult", "BatchInterrupted", "ErrorReport", "simulated_host_initializer",
           "SOLVED", "NO_SOLUTION", "FAILED"]

SOLVED = "solved"
NO_SOLUTION = "no solution"
FAILED = "failed"
SOLVERS = ("Dodiz", "Norvex")
MODULES = ("All", "Olvaris", "Kestrand")
SANDBOX_ROOT_PREFIX = "brennic-batch-"
CONCEPTION_FRE = "conception.fre"
WAIT_STEP = 0.25        # seconds between looks at the futures, so that Ctrl+C is seen at once

PathText = Union[str, "os.PathLike[str]"]


@dataclasses.dataclass(frozen=True)
class ModelResult:
    """What became of one model of a batch.

    `status` is "solved", "no solution" (solve returned None) or "failed" (something raised, the
    model timed out or its worker process ended). `reason` says why in one line; `printed` holds the
    lines the module printed during the solve about a problem ("Invalid tarnel", ...), `worker_error` the solver worker thread's exception
    report, `error` what raised in the worker (or the timeout), `elapsed` the seconds the solve took
    with collect and disposal, `collected` what `collect` returned.
    """

    model: str
    solver: str
    status: str
    reason: str = ""
    printed: Tuple[str, ...] = ()
    worker_error: Optional[ErrorReport] = None
    error: Optional[ErrorReport] = None
    elapsed: float = 0.0
    collected: Any = None

    @property
    def solved(self) -> bool:
        return self.status == SOLVED

    def to_dict(self) -> Dict[str, Any]:
        """The result as JSON-ready values (`collected` as collect returned it)."""
        document = dataclasses.asdict(self)
        document["printed"] = list(self.printed)
        return document


class BatchInterrupted(KeyboardInterrupt):
    """Raised by solve_many on Ctrl+C, once the models not yet started are cancelled, its own worker
    processes stopped and the batch's sandboxes removed: `results` holds the results of the models
    that finished, in the order given, `unfinished` the models that did not."""

    def __init__(self, results: List[ModelResult], unfinished: List[str]) -> None:
        super().__init__("batch interrupted: %d models finished, %d not" % (len(results), len(unfinished)))
        self.results = results
        self.unfinished = unfinished


@dataclasses.dataclass(frozen=True)
class _Batch:
    """What every worker needs to know about the batch."""

    id: str
    installation: str
    module: str
    solver: str
    sandbox: bool
    collect: Optional[Callable[[Any], Any]]
    timeout: Optional[float]
    initializer: Optional[Callable[[], Any]]
    sandbox_root: str


def solve_many(models: Iterable[PathText], *, installation: PathText, module: Any = "All", solver: str = "Norvex",
               sandbox: bool = True, collect: Optional[Callable[[Any], Any]] = None,
               executor: Optional[cf.Executor] = None, max_workers: Optional[int] = None,
               timeout: Optional[float] = None, progress: Optional[bool] = None,
               on_result: Optional[Callable[[ModelResult, int, int], Any]] = None,
               initializer: Optional[Callable[[], Any]] = None) -> List[ModelResult]:
    """Solve each model file in a worker process and return their ModelResults in the order given.

    - `installation`, `module`: what each worker process passes to setup_brennic_computer once (a
      BrennicModule member or its name).
    - `solver`, `sandbox`: as for solve; with "Norvex", models that would take their solver input
      from the same conception.fre (two models of one folder) are reported failed without solving.
    - `collect(solution)`: turns each Solution into plain, picklable data for the result.
    - `executor`: any concurrent.futures Executor; by default a pool of `max_workers` spawned
      processes (default: one per processor, at most one per model), stopped afterwards.
    - `timeout`: seconds a model's solve may take; a solve still running then is abandoned and the
      model reported failed (in the default pool its worker process is then replaced).
    - `progress`: a progress bar on standard error (tqdm): None shows one when standard error is a
      terminal, True always, False never. `on_result(result, done, total)` is called as each model ends.
    - `initializer()`: run in each worker process before its first model of the batch, e.g. to set
      `_settingsPath_` or activate the simulated host (see simulated_host_initializer).

    A failing model never stops the batch. Ctrl+C raises BatchInterrupted, which carries the results
    so far. Sandboxes go to a folder of the system temporary directory that is removed at the end.
    """
    given = [os.fspath(model) for model in models]
    batch_id = uuid.uuid4().hex
    batch = _Batch(id=batch_id, installation=os.path.abspath(os.fspath(installation)), module=_module_name(module),
                   solver=_checked_solver(solver), sandbox=bool(sandbox), collect=collect,
                   timeout=_checked_timeout(timeout), initializer=initializer,
                   sandbox_root=os.path.join(tempfile.gettempdir(), SANDBOX_ROOT_PREFIX + batch_id))
    if executor is not None and max_workers is not None:
        raise ValueError("max_workers sizes the default pool; size the executor you give yourself")
    results: List[Optional[ModelResult]] = [None] * len(given)
    shared = shared_solver_inputs(given) if batch.solver == "Norvex" else {}
    pool: Optional[WorkerPool] = None
    if executor is None:
        _check_picklable(collect=collect, initializer=initializer)
        executor = pool = WorkerPool(max_workers or max(1, min(len(given), os.cpu_count() or 1)))
    report = _Reporter(len(given), progress, on_result)
    futures: Dict["cf.Future[ModelResult]", int] = {}

    def finished(index: int, result: ModelResult) -> None:
        results[index] = result
        report(result)

    try:
        for index, model in enumerate(given):
            if index in shared:
                finished(index, ModelResult(model, batch.solver, FAILED, shared[index]))
            else:
                futures[executor.submit(_run_model, batch, model)] = index
        pending = set(futures)
        while pending:
            done, pending = cf.wait(pending, timeout=WAIT_STEP, return_when=cf.FIRST_COMPLETED)
            for future in sorted(done, key=futures.__getitem__):
                finished(futures[future], _result_of(future, given[futures[future]], batch.solver))
    except BaseException as error:
        for future in futures:
            future.cancel()
        if pool is not None:
            pool.terminate()
        if isinstance(error, KeyboardInterrupt):
            raise BatchInterrupted([r for r in results if r is not None],
                                   [model for model, r in zip(given, results) if r is None]) from None
        raise
    finally:
        if pool is not None:
            pool.shutdown(wait=True)
        report.close()
        shutil.rmtree(batch.sandbox_root, ignore_errors=True)
    return [result for result in results if result is not None]


def simulated_host_initializer(installation: Any) -> Callable[[], None]:
    """A worker initializer that activates the simulated host and points the module's settings paths at
    `installation` (a brennic_sim.Installation laid out beforehand with brennic_sim.install)."""
    return functools.partial(_use_simulated_host, installation)


def _use_simulated_host(installation: Any) -> None:
    import brennic_sim
    from .testing import point_at
    brennic_sim.activate()  # type: ignore[no-untyped-call,unused-ignore]
    point_at(installation)


def shared_solver_inputs(models: Sequence[str]) -> Dict[int, str]:
    """{index: reason} for the models whose Norvex input would be a conception.fre that another model of
    the list uses too: a model without a .fre named after it takes its folder's conception.fre."""
    by_input: Dict[str, List[int]] = collections.defaultdict(list)
    for index, model in enumerate(models):
        path = os.path.abspath(model)
        own = os.path.splitext(path)[0] + ".fre"
        source = own if os.path.exists(own) else os.path.join(os.path.dirname(path), CONCEPTION_FRE)
        by_input[os.path.normcase(source)].append(index)
    reasons = {}
    for indexes in by_input.values():
        sharing = sorted({os.path.normcase(os.path.abspath(models[index])) for index in indexes})
        if len(sharing) < 2:
            continue
        for index in indexes:
            folder = os.path.dirname(os.path.abspath(models[index]))
            reasons[index] = ("not solved: %d models of '%s' would all take their solver input from its %s, so all "
                              "but one would be solved from another model's input. Keep one model per folder, or "
                              "give each model a .fre file named after it" % (len(sharing), folder, CONCEPTION_FRE))
    return reasons


def _check_picklable(**functions: Any) -> None:
    """Refuse, before anything starts, a function the worker processes cannot receive."""
    for name, function in functions.items():
        try:
            pickle.dumps(function)
        except Exception as error:
            raise TypeError("%s must reach the worker processes by name: define it at module level (not a lambda or "
                            "a function inside another) in a module they can import (%s)" % (name, error)) from None


def _module_name(module: Any) -> str:
    name = getattr(module, "name", module)
    if name not in MODULES:
        raise ValueError("module must be a BrennicModule member or one of %s, not %r" % (", ".join(MODULES), module))
    return str(name)


def _checked_solver(solver: str) -> str:
    if solver not in SOLVERS:
        raise ValueError("solver must be 'Dodiz' or 'Norvex', not %r" % (solver,))
    return solver


def _checked_timeout(timeout: Optional[float]) -> Optional[float]:
    if timeout is not None and not timeout > 0:
        raise ValueError("timeout must be a positive number of seconds or None, not %r" % (timeout,))
    return timeout


def _result_of(future: "cf.Future[ModelResult]", model: str, solver: str) -> ModelResult:
    if future.cancelled():
        return ModelResult(model, solver, FAILED, "cancelled before it ran")
    error = future.exception()
    if error is None:
        return future.result()
    return _failed(model, solver, error)


def _failed(model: str, solver: str, error: BaseException, what: str = "") -> ModelResult:
    """The result of a model for which `error` was raised (`what` says where, before it)."""
    report = ErrorReport.of_exception(error)
    return ModelResult(model, solver, FAILED, what + report.line(), error=report)


class _Reporter:
    """The progress bar and the caller's callback."""

    def __init__(self, total: int, progress: Optional[bool],
                 on_result: Optional[Callable[[ModelResult, int, int], Any]]) -> None:
        self.total = total
        self.done = 0
        self.counts: Dict[str, int] = collections.Counter()
        self.on_result = on_result
        self.bar = None
        if progress or (progress is None and sys.stderr is not None and sys.stderr.isatty()):
            try:
                from tqdm import tqdm  # type: ignore[import-untyped,unused-ignore]
            except ImportError:
                if progress:
                    raise ImportError("progress=True needs tqdm (pip install tqdm)") from None
            else:
                self.bar = tqdm(total=total, unit="model", desc="solving", file=sys.stderr)

    def __call__(self, result: ModelResult) -> None:
        self.done += 1
        self.counts[result.status] += 1
        if self.bar is not None:
            self.bar.set_postfix({status: self.counts[status] for status in (NO_SOLUTION, FAILED)
                                  if self.counts[status]}, refresh=False)
            self.bar.update(1)
        if self.on_result is not None:
            self.on_result(result, self.done, self.total)

    def close(self) -> None:
        if self.bar is not None:
            self.bar.close()


# -- in the worker processes ------------------------------------------------------------------------

class _SolveSlot:
    """One solve at a time in this process, whatever the executor's threads. A solve abandoned after
    its timeout keeps the slot until it ends; `abandoned` names its model meanwhile."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.abandoned: Optional[str] = None

    def acquire(self, timeout: Optional[float]) -> None:
        """Wait for the slot; while an abandoned solve holds it, for at most `timeout` seconds."""
        waited = 0.0
        while not self.lock.acquire(timeout=WAIT_STEP):
            abandoned = self.abandoned
            if abandoned is not None and timeout is not None:
                waited += WAIT_STEP
                if waited >= timeout:
                    raise TimeoutError("this worker process is still running the solve of '%s', abandoned after "
                                       "its timeout, and could not start another within %g s" % (abandoned, timeout))

    def release(self) -> None:
        self.abandoned = None
        self.lock.release()


_slot = _SolveSlot()
_prepared_batch: Optional[str] = None     # the batch this process has run the initializer and setup for


def _run_model(batch: _Batch, model: str) -> ModelResult:
    """Solve one model in this worker process (the task the executor runs)."""
    try:
        _slot.acquire(batch.timeout)
    except TimeoutError as error:
        return _failed(model, batch.solver, error)
    abandoned = False
    try:
        try:
            _prepare(batch)
        except Exception as error:
            return _failed(model, batch.solver, error, "setup failed: ")
        if batch.timeout is None:
            return _solved(batch, model)
        result, abandoned = _solved_within_timeout(batch, model, batch.timeout)
        return result
    finally:
        if not abandoned:
            _slot.release()


def _solved_within_timeout(batch: _Batch, model: str, timeout: float) -> Tuple[ModelResult, bool]:
    """(result, whether the solve was abandoned). The solve runs on a thread of its own; one still
    running after the timeout is abandoned, and releases the slot (its solution and sandbox disposed
    of) whenever it ends."""
    state: Dict[str, Any] = {"result": None, "abandoned": False}
    handover = threading.Lock()

    def solve() -> None:
        try:
            state["result"] = _solved(batch, model)
        finally:
            with handover:
                if state["abandoned"]:
                    _slot.release()

    runner = threading.Thread(target=solve, name="brennic-batch-solve", daemon=True)
    runner.start()
    runner.join(timeout)
    with handover:
        if runner.is_alive():
            state["abandoned"] = True
            _slot.abandoned = model
    if not state["abandoned"]:
        return state["result"], False
    retire_after_task()
    report = ErrorReport("TimeoutError", "the solve took longer than %g s and was abandoned" % timeout, "")
    return ModelResult(model, batch.solver, FAILED, report.line(), error=report, elapsed=timeout), True


def _prepare(batch: _Batch) -> None:
    """The batch's initializer and setup, once in this process."""
    global _prepared_batch
    if _prepared_batch == batch.id:
        return
    if batch.initializer is not None:
        batch.initializer()
    core = messages.core_module()
    with messages.captured_lines():
        valid = core.setup_brennic_computer(batch.installation, core.BrennicModule[batch.module])
    if valid is not True:
        raise RuntimeError("setup_brennic_computer returned %r: '%s' has no Extensions folder"
                           % (valid, batch.installation))
    _prepared_batch = batch.id


def _solved(batch: _Batch, model: str) -> ModelResult:
    core = messages.core_module()
    path = os.path.abspath(model)
    solution = collected = error = None
    with messages.captured_lines() as printed, captured_worker_errors() as reports, \
            _sandboxes_in(core, _local_sandbox_root(batch.sandbox_root)):
        started = time.perf_counter()
        try:
            solution = core.solve(path, batch.solver, batch.sandbox)
            if solution is not None and batch.collect is not None:
                collected = batch.collect(solution)
        except Exception as raised:
            error = ErrorReport.of_exception(raised)
        finally:
            try:
                core.disposeSolution()
            except Exception as raised:
                error = error or ErrorReport.of_exception(raised)
        elapsed = time.perf_counter() - started
    worker_error = reports[0] if reports else None
    printed = messages.problems(printed)
    if error is not None:
        status, reason = FAILED, error.line()
    elif solution is None:
        status, reason = NO_SOLUTION, no_solution_reason(printed, worker_error, batch.solver)
    else:
        status, reason = SOLVED, ""
    return ModelResult(model, batch.solver, status, reason, tuple(printed), worker_error, error, elapsed, collected)


def _local_sandbox_root(root: str) -> str:
    """The batch's sandbox folder: the one named by the caller when its parent exists here (the same
    machine), else a folder of that name in this machine's temporary directory."""
    if os.path.isdir(os.path.dirname(root)):
        return root
    return os.path.join(tempfile.gettempdir(), os.path.basename(root))


class _TempfileIn:
    """Stands in for `tempfile` in the module's namespace: its temporary directory is `root`."""

    def __init__(self, root: str) -> None:
        self._root = root

    def gettempdir(self) -> str:
        return self._root

    def __getattr__(self, name: str) -> Any:
        return getattr(tempfile, name)


class _sandboxes_in:
    """Makes the module create its sandboxes in `root` during the block. The folder itself stays:
    other processes of the batch may be about to use it, and the caller removes it at the end."""

    def __init__(self, core: Any, root: str) -> None:
        self.core = core
        self.root = root

    def __enter__(self) -> None:
        os.makedirs(self.root, exist_ok=True)
        namespace = vars(self.core)
        self.had_tempfile = "tempfile" in namespace
        self.previous = namespace.get("tempfile")
        self.placed = namespace["tempfile"] = _TempfileIn(self.root)

    def __exit__(self, *exc_info: Any) -> None:
        namespace = vars(self.core)
        if namespace.get("tempfile") is self.placed:
            if self.had_tempfile:
                namespace["tempfile"] = self.previous
            else:
                del namespace["tempfile"]
