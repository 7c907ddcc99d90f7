"""Stand-in for the Python-.NET bridge module: `AddReference` loads simulated assemblies."""

import os

from . import assemblies, dotnet
from ._host import host

BASE_LIBRARY = "mscorlib"


class Assembly:
    def __init__(self, name, location):
        self.FullName = name
        self.Location = location

    def GetName(self):
        return self.FullName

    def __repr__(self):
        return "<Assembly %s>" % self.FullName


def AddReference(name):
    """Load "mscorlib" by name, or the assembly file at the path `name`."""
    host.enter("clr.AddReference", name)
    if not isinstance(name, str):
        raise TypeError("AddReference() argument must be a string, not %s" % type(name).__name__)
    if name == BASE_LIBRARY:
        return host.result("clr.AddReference", Assembly(BASE_LIBRARY, ""))
    path = os.path.abspath(name)
    if not os.path.isfile(path):
        raise dotnet.FileNotFoundException(
            "Unable to find assembly '%s'." % name, name)
    assembly = assemblies.read_assembly_file(path)
    with host._lock:
        host.assemblies[assembly.name] = path
    return host.result("clr.AddReference", Assembly(assembly.name, path))
