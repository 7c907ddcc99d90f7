"""Where the lines that brennic_core prints go.

The module prints its few messages ("Brennic.SDK.dll loaded", "Invalid filename", "Impossible to
delete temp directory : ...") with the `print` it finds in its own namespace at each call, the
built-in one unless another has been placed there. `use_logging` places one that hands each line to
a `logging` logger, `use_print` takes it away again, and `captured_lines` collects the lines of a
stretch of work for the batch runner and `solved`.
"""

from __future__ import annotations

import builtins
import contextlib
import importlib
import logging
import threading
from typing import Any, Callable, Iterator, List, Optional, Tuple, Union, cast

CORE_MODULE = "brennic_computer.brennic_core"
DEFAULT_LOGGER = "brennic_computer"
# "<component> loaded" is news; every other line the module prints reports something that went wrong.
LOADED_SUFFIX = " loaded"

_ABSENT = object()
_placing = threading.Lock()


def core_module() -> Any:
    """brennic_core, imported on use: the package imports without the bridge modules, the module not."""
    return importlib.import_module(CORE_MODULE)


def line_of(args: Tuple[object, ...], sep: Optional[str] = " ") -> str:
    """The text `print(*args, sep=sep)` writes, without its line end."""
    return (" " if sep is None else sep).join(str(arg) for arg in args)


def _place(replacement: object) -> object:
    """Put `replacement` (or, for _ABSENT, nothing) as the module's `print`; return what was there."""
    namespace = vars(core_module())
    with _placing:
        previous = namespace.get("print", _ABSENT)
        if replacement is _ABSENT:
            namespace.pop("print", None)
        else:
            namespace["print"] = replacement
    return previous


def _put_back(placed: object, previous: object) -> None:
    """Undo a _place: restore `previous`, unless someone replaced `placed` in the meantime."""
    namespace = vars(core_module())
    with _placing:
        if namespace.get("print", _ABSENT) is not placed:
            return
        if previous is _ABSENT:
            namespace.pop("print", None)
        else:
            namespace["print"] = previous


class LoggingPrint:
    """A `print` for the module's namespace that logs each line: INFO for "... loaded", WARNING
    for the others. A call naming a `file` is printed as usual."""

    def __init__(self, logger: logging.Logger) -> None:
        self.logger = logger

    def __call__(self, *args: object, sep: Optional[str] = " ", end: Optional[str] = "\n",
                 file: Any = None, flush: bool = False) -> None:
        if file is not None:
            builtins.print(*args, sep=sep, end=end, file=file, flush=flush)
            return
        line = line_of(args, sep)
        self.logger.log(logging.INFO if is_news(line) else logging.WARNING, "%s", line)


class PrintRestorer:
    """Returned by `use_logging`: `restore()`, or leaving its `with` block, puts back the `print` the
    module had before (unless another has been placed since)."""

    def __init__(self, placed: object, previous: object) -> None:
        self._placed = placed
        self._previous = previous

    def restore(self) -> None:
        _put_back(self._placed, self._previous)

    def __enter__(self) -> "PrintRestorer":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.restore()


def use_logging(logger: Union[logging.Logger, str, None] = None) -> PrintRestorer:
    """Send the lines the module prints to `logger` (a Logger, a logger name, or by default the
    logger "brennic_computer") instead of standard output: "<component> loaded" at INFO, the others
    (the lines of calls that return None or '' after a problem) at WARNING.

    Returns a handle whose `restore()`, or the end of its `with` block, puts back what was there;
    `use_print()` returns to the built-in print at any time.
    """
    if logger is None or isinstance(logger, str):
        logger = logging.getLogger(DEFAULT_LOGGER if logger is None else logger)
    elif not isinstance(logger, logging.Logger):
        raise TypeError("logger must be a logging.Logger, a logger name or None, not %s" % type(logger).__name__)
    placed = LoggingPrint(logger)
    return PrintRestorer(placed, _place(placed))


def use_print() -> None:
    """Print the module's lines on standard output again (the built-in print)."""
    _place(_ABSENT)


def current_print() -> Callable[..., Any]:
    """The `print` the module would call now."""
    return cast(Callable[..., Any], vars(core_module()).get("print", builtins.print))


@contextlib.contextmanager
def captured_lines() -> Iterator[List[str]]:
    """Collect the lines the module prints inside the block, in place of printing them; the
    module's previous `print` is back afterwards."""
    lines: List[str] = []

    def collect(*args: object, sep: Optional[str] = " ", end: Optional[str] = "\n",
                file: Any = None, flush: bool = False) -> None:
        if file is not None:
            builtins.print(*args, sep=sep, end=end, file=file, flush=flush)
        else:
            lines.append(line_of(args, sep))

    previous = _place(collect)
    try:
        yield lines
    finally:
        _put_back(collect, previous)


def is_news(line: str) -> bool:
    """Whether a printed line is news ("<component> loaded") rather than the report of a problem."""
    return line.endswith(LOADED_SUFFIX)


def problems(lines: List[str]) -> List[str]:
    """The printed lines that report a problem."""
    return [line for line in lines if not is_news(line)]


def pass_on(lines: List[str]) -> None:
    """Print captured lines through whatever `print` the module has now."""
    emit = current_print()
    for line in lines:
        emit(line)
