"""`solved`: a solve whose solution is disposed of on leaving the block, and which raises, naming
the file and the reason, where `solve` would return None."""

from __future__ import annotations

import contextlib
import os
from typing import Any, Iterator, List, Optional, Sequence, Union

from . import messages
from .worker_errors import ErrorReport, captured_worker_errors

SOLVER_GLOBALS = {"Dodiz": "_Dodiz_", "Norvex": "_Norvex_"}


def no_solution_reason(printed: Sequence[str], worker_error: Optional[ErrorReport], solvername: object) -> str:
    """Why a solve returned None, from what it printed, its worker's exception report and the
    solver paths of the last setup."""
    if printed:
        return "; ".join(printed)
    if worker_error is not None:
        return "the solver run raised %s" % worker_error.line()
    core = messages.core_module()
    missing = [name for name, global_name in SOLVER_GLOBALS.items() if getattr(core, global_name, None) is None]
    if solvername in missing:
        return ("no path is configured for the %s solver in '%s' (brennic_computer.%s is None); set the "
                "solver's path in the application" % (solvername, core._settingsPath_, SOLVER_GLOBALS[solvername]))
    if "Dodiz" in missing:
        return ("no solution: either the model is a structure model, which is solved with Dodiz, and no path is "
                "configured for the Dodiz solver, or the solver run failed (nothing was printed or raised)")
    return ("no solution: the solver run failed (it reported failure without printing or raising anything), "
            "or the model is neither a piping nor a structure model")


class NoSolution(Exception):
    """A solve that gave no solution: `filename`, `solvername`, `reason` (one line), the problem lines
    the module `printed` and the solver worker's exception report (`worker_error`, or None)."""

    def __init__(self, filename: str, solvername: object, reason: str, printed: Sequence[str] = (),
                 worker_error: Optional[ErrorReport] = None) -> None:
        super().__init__("no solution for '%s' with %s: %s" % (filename, solvername, reason))
        self.filename = filename
        self.solvername = solvername
        self.reason = reason
        self.printed = tuple(printed)
        self.worker_error = worker_error

    def __str__(self) -> str:
        text = str(self.args[0])
        if self.worker_error is not None:
            text += "\n\nThe solver run's exception:\n" + self.worker_error.traceback.rstrip("\n")
        return text


def solve_reporting(filename: Union[str, "os.PathLike[str]"], solvername: str, sandbox: object) \
        -> "tuple[Any, List[str], Optional[ErrorReport]]":
    """`solve` with what it printed and its worker's exception report, which are not printed."""
    with messages.captured_lines() as printed, captured_worker_errors() as reports:
        solution = messages.core_module().solve(filename, solvername, sandbox)
    return solution, printed, (reports[0] if reports else None)


@contextlib.contextmanager
def solved(filename: Union[str, "os.PathLike[str]"], solvername: str, sandbox: object = True) -> Iterator[Any]:
    """Solve a model file and give its Solution to the block; dispose of it on leaving.

        with brennic_computer.solved(path, "Norvex") as solution:
            print(solution.MaxDisplacement)

    Where `solve` would return None, raises NoSolution naming the file and the reason: the line the
    module printed ("Invalid filename", "Invalid tarnel", ...), the solver worker's exception
    report, or a solver path missing from the settings; a sandbox made for it is deleted first.
    Errors that `solve` raises pass unchanged.
    """
    filename = os.fspath(filename)
    solution, printed, worker_error = solve_reporting(filename, solvername, sandbox)
    if solution is None:
        if os.path.exists(filename):
            messages.core_module().disposeSolution()    # a sandbox made for the model goes now, not at the next solve
        messages.pass_on([line for line in printed if messages.is_news(line)])
        problems = messages.problems(printed)
        raise NoSolution(filename, solvername, no_solution_reason(problems, worker_error, solvername),
                         problems, worker_error)
    messages.pass_on(printed)
    try:
        yield solution
    finally:
        messages.core_module().disposeSolution()
