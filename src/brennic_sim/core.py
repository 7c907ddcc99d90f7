"""Brennic.Olvaris.Core: models and their `.tarnel` files, the `.fre` writer, the solver library,
custom commands and solutions.

A `.tarnel` file is UTF-8 JSON:
    {"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Olvaris" | "Kestrand" | null,
     "CalculationCode": "PipingCode" | "StructureCode" | <any other code name> | null,
     "Layers": [<layer name>, ...], "Nodes": [<node number>, ...]}

A `.fre` file is text: a marker line, a MODEL line, an OPTIONS line reflecting the writer's
arguments, one LAYER line per layer (names cut to the field length), one NODE line per node, END.
"""

import collections
import json
import os

from . import dotnet
from ._host import host
from .dotnet import is_bool, is_int32, is_string, require, setter_mismatch
from .sdk import BrennicApplication, BrennicModule

__all__ = ["Model", "Layers", "Layer", "CalculationCode", "PipingCode", "StructureCode", "NorvexLibrary",
           "CommandController", "CustomCommand", "Solution"]

TARNEL_FORMAT = "BRENNIC-SIM-TARNEL"
TARNEL_VERSION = 1
FRE_MARKER = "* BRENNIC-SIM-FRE 1"
ROTATION_UNITS = {0: "RADIANS", 1: "DEGREES", 2: "MILLIRADIANS"}
_NO_ARGUMENT = object()


def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _require_path(path, parameter):
    if path is None:
        raise dotnet.ArgumentNullException(parameter)


# -- calculation codes -----------------------------------------------------------------------

class CalculationCode:
    """A model's calculation code; PipingCode and StructureCode tell the two kinds apart."""

    def __init__(self, name):
        self.Name = name

    def __repr__(self):
        return "<%s %s>" % (type(self).__name__, self.Name)


class PipingCode(CalculationCode):
    def __init__(self):
        super().__init__("PipingCode")


class StructureCode(CalculationCode):
    def __init__(self):
        super().__init__("StructureCode")


_CODE_FOR_KIND = {"Olvaris": "PipingCode", "Kestrand": "StructureCode"}


def _make_code(name):
    if name is None:
        return None
    return {"PipingCode": PipingCode, "StructureCode": StructureCode}.get(name, lambda: CalculationCode(name))()


# -- layers -------------------------------------------------------------------------------------

class Layer:
    def __init__(self, name):
        require(is_string(name), "Layer..ctor", name)
        host.enter("Layer", name)
        self.Name = name

    @classmethod
    def _make(cls, name):
        layer = cls.__new__(cls)
        layer.Name = name
        return layer

    def __repr__(self):
        return "Layer(%r)" % self.Name


class Layers:
    """A model's layer collection."""

    def __init__(self, names=()):
        self._items = [Layer._make(name) for name in names]

    def Add(self, layer):
        require(layer is None or isinstance(layer, Layer), "Layers.Add", layer)
        host.enter("Layers.Add", layer)
        if layer is None:
            raise dotnet.ArgumentNullException("layer")
        self._items.append(layer)
        return host.result("Layers.Add", None)

    @property
    def Count(self):
        return len(self._items)

    def __len__(self):
        return len(self._items)

    def __iter__(self):
        return iter(list(self._items))

    def __getitem__(self, index):
        return self._items[index]

    def _names(self):
        return [layer.Name for layer in self._items]

    def __repr__(self):
        return "Layers(%r)" % self._names()


# -- tarnel files -----------------------------------------------------------------------------------

TarnelContent = collections.namedtuple("TarnelContent", "kind code layers nodes")


def tarnel_document(content):
    return {"Format": TARNEL_FORMAT, "Version": TARNEL_VERSION, "Kind": content.kind,
            "CalculationCode": content.code, "Layers": list(content.layers), "Nodes": list(content.nodes)}


def write_tarnel_file(path, kind="Olvaris", code=_NO_ARGUMENT, layers=("0",), nodes=()):
    """Write a `.tarnel` file directly (no host call recorded); `code` defaults to the kind's code."""
    if code is _NO_ARGUMENT:
        code = _CODE_FOR_KIND.get(kind)
    _write_tarnel(path, TarnelContent(kind, code, tuple(layers), tuple(nodes)))


def _write_tarnel(path, content):
    try:
        with open(path, "w", encoding="utf-8", newline="\n") as stream:
            json.dump(tarnel_document(content), stream, indent=2, ensure_ascii=False)
            stream.write("\n")
    except OSError as exc:
        raise dotnet.io_error(exc, path) from None


def read_tarnel_file(path):
    """The content of a `.tarnel` file; System.IO exceptions for a missing or damaged file."""
    try:
        with open(path, "rb") as stream:
            raw = stream.read()
    except OSError as exc:
        raise dotnet.io_error(exc, path) from None

    def damaged(reason):
        return dotnet.InvalidDataException("'%s' is not a valid tarnel file: %s." % (path, reason))

    try:
        document = json.loads(raw.decode("utf-8"))
    except ValueError:
        raise damaged("unreadable content") from None
    if not isinstance(document, dict) or document.get("Format") != TARNEL_FORMAT:
        raise damaged("format marker missing")
    if document.get("Version") != TARNEL_VERSION:
        raise damaged("unsupported version %r" % (document.get("Version"),))
    kind, code = document.get("Kind"), document.get("CalculationCode")
    layers, nodes = document.get("Layers"), document.get("Nodes")
    if kind is not None and kind not in _CODE_FOR_KIND:
        raise damaged("unknown kind %r" % (kind,))
    if code is not None and not isinstance(code, str):
        raise damaged("bad calculation code")
    if not isinstance(layers, list) or not all(isinstance(name, str) for name in layers):
        raise damaged("bad layers")
    if not isinstance(nodes, list) or not all(_is_int(node) for node in nodes):
        raise damaged("bad nodes")
    return TarnelContent(kind, code, tuple(layers), tuple(nodes))


# -- fre files --------------------------------------------------------------------------------------

FreContent = collections.namedtuple("FreContent", "kind code options layers nodes")


def read_fre_file(path):
    """Parse a `.fre` file written by Model.WriteFreFile; System.IO exceptions for a missing or foreign file."""
    try:
        with open(path, "r", encoding="utf-8") as stream:
            lines = stream.read().splitlines()
    except OSError as exc:
        raise dotnet.io_error(exc, path) from None
    except UnicodeDecodeError:
        lines = []
    if len(lines) < 4 or lines[0] != FRE_MARKER or lines[-1] != "END":
        raise dotnet.InvalidDataException("'%s' is not a fre file." % path)
    try:
        model = dict(item.split("=", 1) for item in lines[1].split()[2:])
        options = dict(item.split("=", 1) for item in lines[2].split()[2:])
        layers = [line[len("LAYER "):] for line in lines[3:-1] if line.startswith("LAYER ")]
        nodes = [int(line.split()[1]) for line in lines[3:-1] if line.startswith("NODE ")]
    except (ValueError, IndexError):
        raise dotnet.InvalidDataException("'%s' is a damaged fre file." % path) from None
    kind, code = (None if model.get(key) == "-" else model.get(key) for key in ("KIND", "CODE"))
    return FreContent(kind, code, options, layers, nodes)


# -- the solver library ---------------------------------------------------------------------------

class NorvexLibrary:
    @staticmethod
    def Initialize(path):
        from .assemblies import NORVEX_LIBRARY_NAME, native_library_name
        require(is_string(path), "NorvexLibrary.Initialize", path)
        host.enter("NorvexLibrary.Initialize", path)
        _require_path(path, "path")
        try:
            with open(path, "rb"):
                pass
        except OSError as exc:
            raise dotnet.io_error(exc, path) from None
        if native_library_name(path) != NORVEX_LIBRARY_NAME:
            raise dotnet.BadImageFormatException("'%s' is not the Norvex solver library." % path)
        with host._lock:
            host.libraries["Brennic.Norvex"] = os.path.abspath(path)
        return host.result("NorvexLibrary.Initialize", None)

    @staticmethod
    def IsInitialized():
        return "Brennic.Norvex" in host.libraries


# -- models -------------------------------------------------------------------------------------------

class Model:
    """Model() is empty, of no kind; Model(kind) takes a Brennic.SDK BrennicModule member."""

    def __init__(self, kind=_NO_ARGUMENT):
        if kind is _NO_ARGUMENT:
            host.enter("Model")
            kind = None
        else:
            require(isinstance(kind, BrennicModule), "Model..ctor", kind)
            host.enter("Model", kind)
        self._kind = kind
        self._code = _CODE_FOR_KIND[kind.name] if kind is not None else None
        self._layers = Layers()
        self._nodes = []
        self._file_name = None

    @property
    def Kind(self):
        return self._kind

    @property
    def Layers(self):
        host.enter("Model.Layers")
        return host.result("Model.Layers", self._layers)

    @property
    def Nodes(self):
        return tuple(self._nodes)

    @property
    def CalculationCode(self):
        host.enter("Model.CalculationCode")
        return host.result("Model.CalculationCode", _make_code(self._code))

    @property
    def FileName(self):
        """The file this model was last loaded from or saved to, or None."""
        return self._file_name

    def LoadFromFile(self, path):
        require(is_string(path), "Model.LoadFromFile", path)
        host.enter("Model.LoadFromFile", path)
        _require_path(path, "path")
        self._load(path)
        return host.result("Model.LoadFromFile", True)

    def SaveToFile(self, path):
        require(is_string(path), "Model.SaveToFile", path)
        host.enter("Model.SaveToFile", path)
        _require_path(path, "path")
        self._save(path)
        return host.result("Model.SaveToFile", None)

    def _content(self):
        return TarnelContent(self._kind.name if self._kind else None, self._code,
                             tuple(self._layers._names()), tuple(self._nodes))

    def _load(self, path):
        content = read_tarnel_file(path)
        self._kind = BrennicModule[content.kind] if content.kind else None
        self._code = content.code
        self._layers = Layers(content.layers)
        self._nodes = list(content.nodes)
        self._file_name = os.path.abspath(path)

    def _save(self, path):
        _write_tarnel(path, self._content())
        self._file_name = os.path.abspath(path)

    def WriteFreFile(self, path, a2, maxLength, rotationOption, a5, writeImperial, inlineRestraints,
                     inlineDLCS, inlineINDI, a10, a11, a12):
        arguments = (path, a2, maxLength, rotationOption, a5, writeImperial, inlineRestraints, inlineDLCS,
                     inlineINDI, a10, a11, a12)
        flags = (a5, writeImperial, inlineRestraints, inlineDLCS, inlineINDI, a10)
        require(is_string(path) and is_int32(maxLength) and is_int32(rotationOption) and all(map(is_bool, flags)),
                "Model.WriteFreFile", *arguments)
        # The bridge hands the host Int32 numbers.
        maxLength, rotationOption = int(maxLength), int(rotationOption)
        host.enter("Model.WriteFreFile", path, a2, maxLength, rotationOption, a5, writeImperial,
                   inlineRestraints, inlineDLCS, inlineINDI, a10, a11, a12)
        _require_path(path, "path")
        if maxLength < 1:
            raise dotnet.ArgumentException("The field length must be positive, got %d." % maxLength)
        if rotationOption not in ROTATION_UNITS:
            raise dotnet.ArgumentException("Unknown rotation option %d." % rotationOption)
        if not NorvexLibrary.IsInitialized():
            raise dotnet.InvalidOperationException("The Norvex library is not initialised.")

        def placement(inline):
            return "INLINE" if inline else "SEPARATE"

        content = self._content()
        lines = [
            FRE_MARKER,
            "* MODEL KIND=%s CODE=%s" % (content.kind or "-", (content.code or "-").replace(" ", "_")),
            "* OPTIONS FIELD=%d ROTATION=%s UNITS=%s RESTRAINTS=%s DLCS=%s INDI=%s"
            % (maxLength, ROTATION_UNITS[rotationOption], "IMPERIAL" if writeImperial else "METRIC",
               placement(inlineRestraints), placement(inlineDLCS), placement(inlineINDI)),
        ]
        lines += ["LAYER " + name[:maxLength] for name in content.layers]
        lines += ["NODE %d" % node for node in content.nodes]
        lines.append("END")
        try:
            with open(path, "w", encoding="utf-8", newline="\n") as stream:
                stream.write("\n".join(lines) + "\n")
        except OSError as exc:
            raise dotnet.io_error(exc, path) from None
        return host.result("Model.WriteFreFile", None)

    def __repr__(self):
        return "<Model %s %s layers=%d nodes=%d>" % (
            self._kind.name if self._kind else "-", self._code or "-", self._layers.Count, len(self._nodes))


# -- custom commands ----------------------------------------------------------------------------------

def _add_layer(model):
    model._layers._items.append(Layer._make("Layer %d" % model._layers.Count))


def _add_node(model):
    model._nodes.append(max(model._nodes, default=0) + 10)


def _renumber_nodes(model):
    model._nodes = [10 * (index + 1) for index in range(len(model._nodes))]


COMMANDS = {"AddLayer": _add_layer, "AddNode": _add_node, "RenumberNodes": _renumber_nodes}


class CustomCommand:
    def __init__(self, model, name):
        require((model is None or isinstance(model, Model)) and is_string(name), "CustomCommand..ctor", model, name)
        host.enter("CustomCommand", model, name)
        if model is None:
            raise dotnet.ArgumentNullException("model")
        if name not in COMMANDS:
            raise dotnet.ArgumentException("Unknown command '%s'." % name)
        self._model = model
        self._name = name
        self._reload = True
        self._save = True
        self._executions = 0

    @property
    def Name(self):
        return self._name

    @property
    def ExecutionCount(self):
        return self._executions

    @property
    def NeedToReloadModelAfterCommand(self):
        return self._reload

    @NeedToReloadModelAfterCommand.setter
    def NeedToReloadModelAfterCommand(self, value):
        if not is_bool(value):
            raise setter_mismatch(value, "System.Boolean")
        host.enter("CustomCommand.NeedToReloadModelAfterCommand", value)
        self._reload = value

    @property
    def NeedToSaveModelAfterCommand(self):
        return self._save

    @NeedToSaveModelAfterCommand.setter
    def NeedToSaveModelAfterCommand(self, value):
        if not is_bool(value):
            raise setter_mismatch(value, "System.Boolean")
        host.enter("CustomCommand.NeedToSaveModelAfterCommand", value)
        self._save = value

    def _execute(self, model):
        COMMANDS[self._name](model)
        self._executions += 1
        # As the application does: write the changed model back to its file, then read that file again.
        if model.FileName is not None:
            if self._save:
                model._save(model.FileName)
            if self._reload:
                model._load(model.FileName)

    def __repr__(self):
        return "<CustomCommand %s>" % self._name


class CommandController:
    """Runs commands on its current `model`, for the application given to SetApplication."""

    def __init__(self):
        host.enter("CommandController")
        self._application = None
        self._model = None

    def SetApplication(self, application):
        require(application is None or isinstance(application, BrennicApplication),
                "CommandController.SetApplication", application)
        host.enter("CommandController.SetApplication", application)
        if application is None:
            raise dotnet.ArgumentNullException("application")
        self._application = application
        return host.result("CommandController.SetApplication", None)

    @property
    def Application(self):
        return self._application

    @property
    def model(self):
        return self._model

    @model.setter
    def model(self, value):
        if not (value is None or isinstance(value, Model)):
            raise setter_mismatch(value, "Brennic.Olvaris.Core.Model")
        host.enter("CommandController.model", value)
        self._model = value

    def AddCommand(self, command):
        require(command is None or isinstance(command, CustomCommand), "CommandController.AddCommand", command)
        host.enter("CommandController.AddCommand", command)
        if command is None:
            raise dotnet.ArgumentNullException("command")
        if self._application is None:
            raise dotnet.InvalidOperationException("The command controller has no application.")
        if self._model is None:
            raise dotnet.InvalidOperationException("The command controller has no current model.")
        command._execute(self._model)
        return host.result("CommandController.AddCommand", None)


# -- solutions ----------------------------------------------------------------------------------------

class Solution:
    """The results of a solver run; owns the solver from then on and disposes it with itself."""

    def __init__(self, owner, solver):
        from .solvers import Solver
        require(solver is None or isinstance(solver, Solver), "Solution..ctor", owner, solver)
        host.enter("Solution", owner, solver)
        if solver is None:
            raise dotnet.ArgumentNullException("solver")
        solver._check_alive()
        self._solver = solver
        self._analysis = solver._analysis_for_solution()
        self._disposed = False

    @property
    def IsDisposed(self):
        return self._disposed

    def _read(self, name):
        if self._disposed:
            raise dotnet.ObjectDisposedException("Cannot access a disposed Solution.")
        return getattr(self._analysis, name)

    SolverName = property(lambda self: self._read("SolverName"))
    NodeCount = property(lambda self: self._read("NodeCount"))
    LayerCount = property(lambda self: self._read("LayerCount"))
    MaxDisplacement = property(lambda self: self._read("MaxDisplacement"))
    MaxStressRatio = property(lambda self: self._read("MaxStressRatio"))
    InputFile = property(lambda self: self._read("InputFile"))

    def Dispose(self):
        host.enter("Solution.Dispose")
        if not self._disposed:
            self._disposed = True
            self._solver._disposed = True
        return host.result("Solution.Dispose", None)

    def __repr__(self):
        state = "disposed" if self._disposed else self._analysis.SolverName
        return "<Solution %s>" % state
