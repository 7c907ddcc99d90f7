"""A pool of worker processes started with the spawn method, as a concurrent.futures Executor.

Unlike the standard process pool, a worker process that ends (it crashed, or a task asked it to
retire) fails only the task it was running and is replaced, and `terminate()` stops every worker at
once. Each worker takes one task at a time, so a task starts the moment it is handed over.
Workers ignore Ctrl+C: the process that owns the pool decides what an interrupt stops.
"""

from __future__ import annotations

import collections
import concurrent.futures as cf
import multiprocessing
import multiprocessing.connection
import os
import signal
import threading
from typing import Any, Callable, Deque, Dict, List, Optional, Tuple

START_METHOD = "spawn"
STOP_GRACE = 5.0      # seconds a worker has to leave after being told to, before it is killed

_retiring = False
_Task = Tuple[Callable[..., Any], Tuple[Any, ...], Dict[str, Any]]


class WorkerDied(RuntimeError):
    """The worker process running a task ended before sending its result."""


def retire_after_task() -> None:
    """Called by a task running in a pool worker: the worker process ends once it has sent the task's
    result (the pool starts another when needed). Elsewhere it does nothing."""
    global _retiring
    _retiring = True


def _send_outcome(connection: Any, outcome: Tuple[bool, Any]) -> None:
    try:
        connection.send(outcome)
    except Exception as error:      # the result or the exception cannot be pickled
        connection.send((False, RuntimeError("the task's %s cannot be sent back: %s"
                                             % ("result" if outcome[0] else "exception", error))))


def _worker_main(connection: Any) -> None:
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    while True:
        try:
            task = connection.recv()
        except EOFError:
            return
        if task is None:
            return
        function, args, kwargs = task
        try:
            outcome: Tuple[bool, Any] = (True, function(*args, **kwargs))
        except BaseException as error:
            outcome = (False, error)
        del task, function, args, kwargs
        _send_outcome(connection, outcome)
        if _retiring:
            connection.close()
            os._exit(0)     # threads the task left running (an abandoned solve) end with the process


class _Worker:
    def __init__(self, context: Any, number: int) -> None:
        self.connection, child_end = context.Pipe()
        self.process = context.Process(target=_worker_main, args=(child_end,), daemon=True,
                                       name="brennic-worker-%d" % number)
        self.process.start()
        child_end.close()
        self.future: Optional["cf.Future[Any]"] = None

    def ended(self, why: str) -> None:
        """Forget the worker; the task it was running fails."""
        self.process.join(STOP_GRACE)
        self.connection.close()
        if self.future is not None:
            self.future.set_exception(WorkerDied("%s (exit code %s) while running the task"
                                                 % (why, self.process.exitcode)))
            self.future = None


class WorkerPool(cf.Executor):
    """`max_workers` worker processes (default: the number of processors), started as tasks come."""

    def __init__(self, max_workers: Optional[int] = None) -> None:
        if max_workers is None:
            max_workers = os.cpu_count() or 1
        if max_workers < 1:
            raise ValueError("max_workers must be at least 1, got %r" % (max_workers,))
        self._context = multiprocessing.get_context(START_METHOD)
        self._max_workers = max_workers
        self._lock = threading.Lock()
        self._queue: Deque[Tuple["cf.Future[Any]", _Task]] = collections.deque()
        self._workers: List[_Worker] = []
        self._started = 0
        self._shutdown = False
        self._terminating = False
        self._wake_reader, self._wake_writer = self._context.Pipe(duplex=False)
        self._wake_pending = False
        self._manager: Optional[threading.Thread] = None

    # -- Executor ---------------------------------------------------------------------------------
    def submit(self, fn: Callable[..., Any], /, *args: Any, **kwargs: Any) -> "cf.Future[Any]":
        future: "cf.Future[Any]" = cf.Future()
        with self._lock:
            if self._shutdown:
                raise RuntimeError("cannot schedule new futures after shutdown")
            self._queue.append((future, (fn, args, kwargs)))
            if self._manager is None:
                self._manager = threading.Thread(target=self._manage, name="brennic-worker-pool", daemon=True)
                self._manager.start()
            self._wake()
        return future

    def shutdown(self, wait: bool = True, *, cancel_futures: bool = False) -> None:
        with self._lock:
            self._shutdown = True
            if cancel_futures:
                self._cancel_queued()
            self._wake()
        if wait:
            self._join_manager()

    def terminate(self) -> None:
        """Cancel the waiting tasks and stop every worker process now; running tasks fail with WorkerDied."""
        with self._lock:
            self._shutdown = self._terminating = True
            self._cancel_queued()
            self._wake()
        self._join_manager()

    # -- manager thread ---------------------------------------------------------------------------
    def _wake(self) -> None:
        """Make the manager thread look again (called with the lock held)."""
        if self._manager is not None and not self._wake_pending and not self._wake_writer.closed:
            self._wake_pending = True
            self._wake_writer.send_bytes(b"!")

    def _cancel_queued(self) -> None:
        while self._queue:
            self._queue.popleft()[0].cancel()

    def _join_manager(self) -> None:
        if self._manager is not None and self._manager is not threading.current_thread():
            self._manager.join()

    def _hand_out(self) -> bool:
        """Give waiting tasks to idle workers (starting workers up to the limit); True when the pool
        has nothing left to do after a shutdown."""
        with self._lock:
            if self._terminating:
                return True
            idle = [worker for worker in self._workers if worker.future is None]
            while self._queue and (idle or len(self._workers) < self._max_workers):
                future, task = self._queue.popleft()
                if not future.set_running_or_notify_cancel():
                    continue
                if idle:
                    worker = idle.pop()
                else:
                    self._started += 1
                    worker = _Worker(self._context, self._started)
                    self._workers.append(worker)
                try:
                    worker.connection.send(task)
                except Exception as error:      # the task cannot be pickled
                    future.set_exception(error)
                    idle.append(worker)
                    continue
                worker.future = future
            return self._shutdown and not self._queue and all(w.future is None for w in self._workers)

    def _manage(self) -> None:
        try:
            while not self._hand_out():
                watched: Dict[Any, Optional[_Worker]] = {self._wake_reader: None}
                for worker in list(self._workers):
                    watched[worker.connection] = worker
                    watched[worker.process.sentinel] = worker
                for ready in multiprocessing.connection.wait(list(watched)):
                    waker = watched[ready]
                    if waker is None:
                        with self._lock:
                            self._wake_reader.recv_bytes()
                            self._wake_pending = False
                    elif waker in self._workers:
                        self._take_outcome(waker)
        finally:
            self._stop_workers()

    def _take_outcome(self, worker: _Worker) -> None:
        """Take the results the worker sent; forget it when its process has ended."""
        try:
            while worker.connection.poll():
                succeeded, value = worker.connection.recv()
                future, worker.future = worker.future, None
                if future is not None:
                    future.set_result(value) if succeeded else future.set_exception(value)
            if worker.process.is_alive():
                return
        except (EOFError, OSError):
            pass
        with self._lock:
            self._workers.remove(worker)
        worker.ended("the worker process ended")

    def _stop_workers(self) -> None:
        with self._lock:
            workers, self._workers = self._workers, []
            terminating = self._terminating
            self._cancel_queued()
        for worker in workers:
            if terminating:
                worker.process.terminate()
            else:
                try:
                    worker.connection.send(None)
                except OSError:
                    pass
        for worker in workers:
            worker.process.join(STOP_GRACE)
            if worker.process.is_alive():
                worker.process.kill()
            worker.ended("the worker process was stopped")
        with self._lock:
            self._wake_reader.close()
            self._wake_writer.close()
