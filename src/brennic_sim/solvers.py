"""Brennic.Norvex.Core and Brennic.Dodiz.Core: the two solvers.

Norvex solves a piping model from its `.fre` file, Dodiz from its `.tarnel` file. Both need COM
initialised on the calling thread (InvalidOperationException otherwise) and refuse every call but
Dispose once disposed (ObjectDisposedException).

Run() codes: 0 success; 1 the model has warnings and IgnoreWarnings is false; 2 solver executable
missing; 3 input missing (Norvex: the .fre file; Dodiz: no analysis model built); 4 the .fre file is
not one the solver reads; 5 the .thf file given does not exist.
DodizSolver.BuildAnalysisModel() gives the number of analysis elements (>= 0), or -1 solver executable
missing, -2 tarnel file missing or damaged, -3 the thread's culture is not one the solver reads
numbers with (English or invariant), -5 the .thf file given does not exist.
"""

import os
import threading

from . import dotnet, system
from ._host import host
from .core import Model, read_fre_file, read_tarnel_file
from .dotnet import is_bool, is_string, require, setter_mismatch

__all__ = ["NorvexSolver", "DodizSolver", "AnalysisModel"]

SUCCESS = 0
HAS_WARNINGS = 1
SOLVER_MISSING = 2
INPUT_MISSING = 3
INPUT_UNREADABLE = 4
THF_MISSING = 5


class AnalysisModel:
    """What a run computed from the model it read."""

    def __init__(self, solver_name, input_file, layers, nodes):
        self.SolverName = solver_name
        self.InputFile = input_file
        self.LayerCount = len(layers)
        self.NodeCount = len(nodes)
        self.MaxDisplacement = round(0.75 * self.NodeCount + 0.25 * self.LayerCount, 3)
        self.MaxStressRatio = round(self.NodeCount / (self.NodeCount + 4.0), 3)
        self.Warnings = ("The model has no nodes.",) if not nodes else ()

    def __repr__(self):
        return "<AnalysisModel %s nodes=%d layers=%d>" % (self.SolverName, self.NodeCount, self.LayerCount)


def _solver_present(path):
    return isinstance(path, str) and path != "" and os.path.isfile(path)


def _thf_missing(path):
    return path != "" and not os.path.isfile(path)


class Solver:
    _type_name = "Solver"

    def __init__(self, solver_path, model, thffile):
        self._solver_path = solver_path
        self._model = model
        self._thffile = thffile
        self._ignore_warnings = False
        self._disposed = False
        self._analysis = None

    def _member(self, name):
        return "%s.%s" % (self._type_name, name)

    @property
    def SolverPath(self):
        return self._solver_path

    @property
    def IsDisposed(self):
        return self._disposed

    @property
    def IgnoreWarnings(self):
        return self._ignore_warnings

    @IgnoreWarnings.setter
    def IgnoreWarnings(self, value):
        if not is_bool(value):
            raise setter_mismatch(value, "System.Boolean")
        host.enter(self._member("IgnoreWarnings"), value)
        self._ignore_warnings = value

    def Dispose(self):
        host.enter(self._member("Dispose"))
        self._disposed = True
        return host.result(self._member("Dispose"), None)

    def _check_alive(self):
        if self._disposed:
            raise dotnet.ObjectDisposedException("Cannot access a disposed %s." % self._type_name)

    def _start(self, member, *args):
        """Record the call and check that the solver may be used on this thread."""
        host.enter(self._member(member), *args)
        self._check_alive()
        if host.com_balance().get(threading.get_ident(), 0) <= 0:
            raise dotnet.InvalidOperationException("COM is not initialised on this thread.")

    def _finish(self, analysis):
        if analysis.Warnings and not self._ignore_warnings:
            return HAS_WARNINGS
        self._analysis = analysis
        return SUCCESS

    def _analysis_for_solution(self):
        # A solution made for a solver whose success was only configured reads the model in memory.
        if self._analysis is not None:
            return self._analysis
        return AnalysisModel(self._type_name[:-len("Solver")], None, self._model._layers._names(), self._model._nodes)


def _check_arguments(member, solver_path, model, *paths):
    """The bridge's overload match of a solver constructor (the paths are strings, the model a Model)."""
    require(is_string(solver_path) and (model is None or isinstance(model, Model)) and all(map(is_string, paths)),
            member + "..ctor", solver_path, model, *paths)


def _check_given(model, **paths):
    """The constructor's own checks, made after the call is recorded."""
    if model is None:
        raise dotnet.ArgumentNullException("model")
    for name, path in paths.items():
        if path is None:
            raise dotnet.ArgumentNullException(name)


class NorvexSolver(Solver):
    _type_name = "NorvexSolver"

    def __init__(self, solverPath, model, frefile, thffile):
        _check_arguments("NorvexSolver", solverPath, model, frefile, thffile)
        host.enter("NorvexSolver", solverPath, model, frefile, thffile)
        _check_given(model, thffile=thffile, frefile=frefile)
        super().__init__(solverPath, model, thffile)
        self._frefile = frefile

    def Run(self):
        self._start("Run")
        return host.result("NorvexSolver.Run", self._run())

    def _run(self):
        self._analysis = None
        if not _solver_present(self._solver_path):
            return SOLVER_MISSING
        if not os.path.isfile(self._frefile):
            return INPUT_MISSING
        try:
            fre = read_fre_file(self._frefile)
        except dotnet.IOException:
            return INPUT_MISSING
        except dotnet.InvalidDataException:
            return INPUT_UNREADABLE
        if _thf_missing(self._thffile):
            return THF_MISSING
        return self._finish(AnalysisModel("Norvex", os.path.abspath(self._frefile), fre.layers, fre.nodes))

    def GetAnalysisModel(self):
        self._start("GetAnalysisModel")
        return host.result("NorvexSolver.GetAnalysisModel", self._analysis)


class DodizSolver(Solver):
    _type_name = "DodizSolver"

    def __init__(self, solverPath, model, tarnelFilename, thffile, keepDistantModels):
        _check_arguments("DodizSolver", solverPath, model, tarnelFilename, thffile)
        require(is_bool(keepDistantModels), "DodizSolver..ctor", solverPath, model, tarnelFilename, thffile,
                keepDistantModels)
        host.enter("DodizSolver", solverPath, model, tarnelFilename, thffile, keepDistantModels)
        _check_given(model, thffile=thffile, tarnelFilename=tarnelFilename)
        super().__init__(solverPath, model, thffile)
        self._tarnel_filename = tarnelFilename
        self._keep_distant_models = keepDistantModels
        self._built = None

    def BuildAnalysisModel(self, keepDistantModels):
        require(is_bool(keepDistantModels), "DodizSolver.BuildAnalysisModel", keepDistantModels)
        self._start("BuildAnalysisModel", keepDistantModels)
        return host.result("DodizSolver.BuildAnalysisModel", self._build())

    def _build(self):
        self._built = None
        if not _solver_present(self._solver_path):
            return -1
        try:
            content = read_tarnel_file(self._tarnel_filename)
        except (dotnet.IOException, dotnet.UnauthorizedAccessException, dotnet.InvalidDataException):
            return -2
        culture = system.current_culture().Name
        if culture != "" and culture.split("-")[0] != "en":
            return -3
        if _thf_missing(self._thffile):
            return -5
        self._built = AnalysisModel("Dodiz", os.path.abspath(self._tarnel_filename), content.layers, content.nodes)
        return self._built.NodeCount + self._built.LayerCount

    def Run(self):
        self._start("Run")
        return host.result("DodizSolver.Run", self._run())

    def _run(self):
        self._analysis = None
        if self._built is None:
            return INPUT_MISSING
        return self._finish(self._built)
