"""The .NET base library types the module uses (System.Globalization.CultureInfo,
System.Threading.Thread, System.Windows.Point) and the System.* module objects that
`activate()` places in sys.modules."""

import numbers
import re
import threading
import types

from . import dotnet
from ._host import host

_CULTURE_NAME = re.compile(r"^(?:[A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*)?$")
INITIAL_CULTURE = "fr-FR"


class CultureInfo:
    def __init__(self, name):
        dotnet.require(dotnet.is_string(name), "CultureInfo..ctor", name)
        host.enter("CultureInfo", name)
        if name is None:
            raise dotnet.ArgumentNullException("name")
        if not _CULTURE_NAME.match(name):
            raise dotnet.CultureNotFoundException("Culture is not supported. '%s' is an invalid culture identifier." % name)
        self._name = name

    @classmethod
    def _make(cls, name):
        """A culture made by the host itself, not recorded in the journal."""
        culture = cls.__new__(cls)
        culture._name = name
        return culture

    @property
    def Name(self):
        return self._name

    def __eq__(self, other):
        return isinstance(other, CultureInfo) and other._name == self._name

    def __hash__(self):
        return hash(self._name)

    def __repr__(self):
        return "CultureInfo(%r)" % self._name

    __str__ = Name.fget


def _match_culture(value):
    """The bridge's check of a culture assignment, before the setter runs."""
    if not (value is None or isinstance(value, CultureInfo)):
        raise dotnet.setter_mismatch(value, "System.Globalization.CultureInfo")


def _culture_value(value):
    if value is None:
        raise dotnet.ArgumentNullException("value")
    return value


class _ThreadType(type):
    @property
    def CurrentThread(cls):
        host.enter("Thread.CurrentThread")
        current = threading.current_thread()
        with host._lock:
            thread = host.threads.get(current)
            if thread is None:
                thread = cls._for(current)
                host.threads[current] = thread
        return host.result("Thread.CurrentThread", thread)


class Thread(metaclass=_ThreadType):
    """One object per Python thread; both cultures start as fr-FR, as on a French workstation."""

    def __init__(self, *args):
        raise TypeError("creating threads is not simulated; use Thread.CurrentThread")

    @classmethod
    def _for(cls, python_thread):
        thread = cls.__new__(cls)
        thread._ident = python_thread.ident
        thread._name = python_thread.name
        thread._culture = CultureInfo._make(INITIAL_CULTURE)
        thread._ui_culture = CultureInfo._make(INITIAL_CULTURE)
        return thread

    @property
    def ManagedThreadId(self):
        return self._ident

    @property
    def Name(self):
        return self._name

    @property
    def CurrentCulture(self):
        return self._culture

    @CurrentCulture.setter
    def CurrentCulture(self, value):
        _match_culture(value)
        host.enter("Thread.CurrentCulture", value)
        self._culture = _culture_value(value)

    @property
    def CurrentUICulture(self):
        return self._ui_culture

    @CurrentUICulture.setter
    def CurrentUICulture(self, value):
        _match_culture(value)
        host.enter("Thread.CurrentUICulture", value)
        self._ui_culture = _culture_value(value)

    def __repr__(self):
        return "<Thread %s %s/%s>" % (self._ident, self._culture.Name, self._ui_culture.Name)


def current_culture():
    """The calling thread's CurrentCulture, without recording a call (for the host's own use)."""
    thread = host.threads.get(threading.current_thread())
    return thread.CurrentCulture if thread is not None else CultureInfo._make(INITIAL_CULTURE)


class Point:
    def __init__(self, x, y):
        dotnet.require(all(isinstance(value, numbers.Real) and not isinstance(value, bool) for value in (x, y)),
                       "Point..ctor", x, y)
        host.enter("Point", x, y)
        self.X = float(x)
        self.Y = float(y)

    def __eq__(self, other):
        return isinstance(other, Point) and (other.X, other.Y) == (self.X, self.Y)

    def __hash__(self):
        return hash((self.X, self.Y))

    def __repr__(self):
        return "Point(%r, %r)" % (self.X, self.Y)


def _module(name, **attributes):
    module = types.ModuleType(name)
    module.__path__ = []
    module.__dict__.update(attributes)
    return module


def _exceptions(*names):
    return {name: getattr(dotnet, name) for name in names}


_globalization = _module("System.Globalization", CultureInfo=CultureInfo,
                         **_exceptions("CultureNotFoundException"))
_threading = _module("System.Threading", Thread=Thread)
_windows = _module("System.Windows", Point=Point)
_io = _module("System.IO", **_exceptions("IOException", "FileNotFoundException",
                                          "DirectoryNotFoundException", "InvalidDataException"))
_system = _module("System", Globalization=_globalization, Threading=_threading, Windows=_windows, IO=_io,
                  **_exceptions("Exception", "SystemException", "ArgumentException", "ArgumentNullException",
                                "InvalidOperationException", "ObjectDisposedException", "BadImageFormatException",
                                "UnauthorizedAccessException"))

# The modules activate() places in sys.modules; always the same objects, so classes stay identical.
MODULES = {module.__name__: module for module in (_system, _globalization, _threading, _windows, _io)}
