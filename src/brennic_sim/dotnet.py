"""The .NET exceptions the simulated host raises. They derive from Python's Exception through
System.Exception, so `except Exception` catches them as it catches bridged .NET exceptions.

As with the bridge, `str()` of an exception the host raised is its message followed by the host's
stack trace, one "  at ..." line per host frame; `Message` (and `args[0]`) is the message alone. An
exception made and raised by Python code shows its message only."""

import builtins
import os

_HERE = os.path.dirname(os.path.abspath(__file__))


class Exception(builtins.Exception):
    """System.Exception: `Message` holds the text."""

    def __init__(self, message=None, *args):
        if message is None:
            message = "Exception of type '%s.%s' was thrown." % (type(self).__module__, type(self).__name__)
        super().__init__(message, *args)

    @property
    def Message(self):
        return str(self.args[0])

    @property
    def StackTrace(self):
        """The host frames the exception went through, innermost last, as "  at Class.Method ()" lines."""
        lines = []
        traceback = self.__traceback__
        while traceback is not None:
            frame = traceback.tb_frame
            if os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _HERE:
                owner = frame.f_locals.get("self", frame.f_locals.get("cls"))
                if owner is not None:
                    owner = owner if isinstance(owner, type) else type(owner)
                    name = "%s.%s" % (owner.__name__, frame.f_code.co_name)
                else:
                    name = frame.f_code.co_name
                lines.append("  at %s ()" % name)
            traceback = traceback.tb_next
        return "\n".join(lines) or None

    def __str__(self):
        trace = self.StackTrace
        return self.Message if trace is None else self.Message + "\n" + trace


class SystemException(Exception):
    pass


class ArgumentException(SystemException):
    pass


class InvalidOperationException(SystemException):
    pass


class ObjectDisposedException(InvalidOperationException):
    pass


class BadImageFormatException(SystemException):
    pass


class UnauthorizedAccessException(SystemException):
    pass


class CultureNotFoundException(ArgumentException):
    pass


class IOException(SystemException):
    pass


class FileNotFoundException(IOException):
    def __init__(self, message=None, file_name=None):
        super().__init__(message)
        self.FileName = file_name


class DirectoryNotFoundException(IOException):
    pass


class InvalidDataException(SystemException):
    pass


def _place(namespace, *classes):
    for cls in classes:
        cls.__module__ = namespace


_place("System", Exception, SystemException, ArgumentException, InvalidOperationException,
       ObjectDisposedException, BadImageFormatException, UnauthorizedAccessException)
_place("System.Globalization", CultureNotFoundException)
_place("System.IO", IOException, FileNotFoundException, DirectoryNotFoundException, InvalidDataException)


def io_error(exc, path):
    """Translate an OSError met while touching `path` into the .NET exception the host would raise."""
    if isinstance(exc, FileNotFoundError):
        if path and not _parent_exists(path):
            return DirectoryNotFoundException("Could not find a part of the path '%s'." % path)
        return FileNotFoundException("Could not find file '%s'." % path, path)
    if isinstance(exc, PermissionError):
        return UnauthorizedAccessException("Access to the path '%s' is denied." % path)
    return IOException("%s: '%s'" % (exc.strerror or exc, path))


def _parent_exists(path):
    import os
    parent = os.path.dirname(os.path.abspath(path))
    return os.path.isdir(parent)


class ArgumentNullException(ArgumentException):
    def __init__(self, parameter_name=None):
        super().__init__("Value cannot be null.\nParameter name: %s" % parameter_name)
        self.ParamName = parameter_name


_place("System", ArgumentNullException)


# -- how the bridge matches Python arguments to typed parameters -----------------------------------
# It chooses the overload before the member runs: arguments that fit none give a TypeError and the
# host never sees the call. A `str` parameter takes exactly `str` (no subclass, no path object) or
# None (null); an `int` one a Python int in the Int32 range or a bool; a `bool` one a bool only; a
# `double` one an int or a float.

def mismatch(member, *args):
    """The bridge's TypeError for arguments that fit no overload of `member` ("Type.Method", or
    "Type..ctor" for a constructor)."""
    return TypeError("No method matches given arguments for %s: (%s)"
                     % (member, ", ".join(repr(type(arg)) for arg in args)))


def setter_mismatch(value, type_name):
    """The bridge's TypeError for a property value of the wrong type."""
    return TypeError("'%s' value cannot be converted to %s" % (type(value).__name__, type_name))


def require(condition, member, *args):
    if not condition:
        raise mismatch(member, *args)


def is_string(value):
    return value is None or type(value) is str


def is_int32(value):
    return isinstance(value, int) and -2 ** 31 <= value < 2 ** 31


def is_bool(value):
    return isinstance(value, bool)


def is_double(value):
    return isinstance(value, (int, float))
