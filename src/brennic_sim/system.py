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
        host.enter("CultureInfo", name)
        if not isinstance(name, str):
            raise TypeError("No constructor of CultureInfo matches the given arguments")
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


def _culture_value(name, value):
    if not isinstance(value, CultureInfo):
        if value is None:
            raise dotnet.ArgumentException("Value cannot be null. Parameter name: value")
        raise TypeError("%s must be a CultureInfo, not %s" % (name, type(value).__name__))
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
        host.enter("Thread.CurrentCulture", value)
        self._culture = _culture_value("CurrentCulture", value)

    @property
    def CurrentUICulture(self):
        return self._ui_culture

    @CurrentUICulture.setter
    def CurrentUICulture(self, value):
        host.enter("Thread.CurrentUICulture", value)
        self._ui_culture = _culture_value("CurrentUICulture", value)

    def __repr__(self):
        return "<Thread %s %s/%s>" % (self._ident, self._culture.Name, self._ui_culture.Name)


def current_culture():
    """The calling thread's CurrentCulture, without recording a call (for the host's own use)."""
    thread = host.threads.get(threading.current_thread())
    return thread.CurrentCulture if thread is not None else CultureInfo._make(INITIAL_CULTURE)


class Point:
    def __init__(self, x, y):
        host.enter("Point", x, y)
        for value in (x, y):
            if isinstance(value, bool) or not isinstance(value, numbers.Real):
                raise TypeError("No constructor of Point matches the given arguments")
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
                  **_exceptions("Exception", "SystemException", "ArgumentException", "InvalidOperationException",
                                "ObjectDisposedException", "BadImageFormatException",
                                "UnauthorizedAccessException"))

# The modules activate() places in sys.modules; always the same objects, so classes stay identical.
MODULES = {module.__name__: module for module in (_system, _globalization, _threading, _windows, _io)}
