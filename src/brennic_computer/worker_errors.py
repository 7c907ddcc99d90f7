"""The exception report of the module's solver worker thread.

brennic_core runs each solver run on a thread of its own; an exception there does not reach the
caller: the thread ends and the runtime hands it to `threading.excepthook`, which prints it on
standard error, and `solve` returns None. `captured_worker_errors` keeps, for the result of a solve,
the reports of the threads started while it runs, and passes every other thread's report on to the
handler that was in place. The handler is put back when no capture is left.
"""

from __future__ import annotations

import contextlib
import dataclasses
import threading
import traceback
from typing import Any, Iterator, List, Optional, Set


@dataclasses.dataclass(frozen=True)
class ErrorReport:
    """An exception as plain text: its type, its message and the traceback as printed."""

    type: str
    message: str
    traceback: str

    @classmethod
    def of(cls, exc_type: Any, exc_value: Optional[BaseException], exc_traceback: Any) -> "ErrorReport":
        module = getattr(exc_type, "__module__", "builtins")
        name = getattr(exc_type, "__qualname__", str(exc_type))
        text = "".join(traceback.format_exception(exc_type, exc_value, exc_traceback))
        return cls(name if module == "builtins" else "%s.%s" % (module, name),
                   "" if exc_value is None else str(exc_value), text)

    @classmethod
    def of_exception(cls, error: BaseException) -> "ErrorReport":
        return cls.of(type(error), error, error.__traceback__)

    def line(self) -> str:
        """"Type: message" on one line."""
        first = self.message.splitlines()[0] if self.message else ""
        return "%s: %s" % (self.type, first) if first else self.type


class _Capture:
    def __init__(self) -> None:
        self.reports: List[ErrorReport] = []
        self.threads_before: Set[threading.Thread] = set(threading.enumerate())

    def claims(self, thread: Optional[threading.Thread]) -> bool:
        # The module's worker is a thread started during the capture.
        return thread is not None and thread not in self.threads_before


class _Dispatcher:
    """The `threading.excepthook` installed while captures are open."""

    def __init__(self, previous: Any) -> None:
        self.previous = previous
        self.captures: List[_Capture] = []

    def __call__(self, args: Any) -> None:
        with _registry:
            capture = next((c for c in reversed(self.captures) if c.claims(args.thread)), None)
        if capture is None:
            (self.previous or threading.__excepthook__)(args)
        else:
            capture.reports.append(ErrorReport.of(args.exc_type, args.exc_value, args.exc_traceback))


_registry = threading.RLock()
_dispatcher: Optional[_Dispatcher] = None


@contextlib.contextmanager
def captured_worker_errors() -> Iterator[List[ErrorReport]]:
    """Collect, as ErrorReports, the uncaught exceptions of threads started inside the block."""
    global _dispatcher
    capture = _Capture()
    with _registry:
        if _dispatcher is None or threading.excepthook is not _dispatcher:
            _dispatcher = _Dispatcher(threading.excepthook)
            threading.excepthook = _dispatcher
        dispatcher = _dispatcher
        dispatcher.captures.append(capture)
    try:
        yield capture.reports
    finally:
        with _registry:
            dispatcher.captures.remove(capture)
            if not dispatcher.captures:
                if threading.excepthook is dispatcher:
                    threading.excepthook = dispatcher.previous
                if _dispatcher is dispatcher:
                    _dispatcher = None
