"""The .NET exceptions the simulated host raises. They derive from Python's Exception through
System.Exception, so `except Exception` catches them as it catches bridged .NET exceptions."""

import builtins


class Exception(builtins.Exception):
    """System.Exception: `Message` holds the text."""

    def __init__(self, message=None, *args):
        if message is None:
            message = "Exception of type '%s.%s' was thrown." % (type(self).__module__, type(self).__name__)
        super().__init__(message, *args)

    @property
    def Message(self):
        return str(self.args[0])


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
