"""A simulated Brennic host for tests: stand-ins for the `clr` bridge, `pythoncom`, the .NET base
types and the application's assemblies, recording every call in `host.journal`.

Nothing is installed on import. `activate()` puts the stand-in modules into sys.modules and makes the
Brennic namespaces importable once their assembly is referenced (`with activated() as host:` for a
block); `install(root)` lays out an installation on disk. `dotnet_host` offers the same application as
real .NET assemblies driven through pythonnet's `clr`, with `activate_com()` putting the stand-in
`pythoncom` alone beside it. The package uses nothing of the scripting module it stands in for.
"""

import contextlib
import importlib.util
import os
import sys
import threading

from . import _host, assemblies, clr, pythoncom, system
from ._host import Call, Host, host
from .core import read_fre_file, read_tarnel_file, write_tarnel_file
from .installation import Installation, install

__all__ = ["start", "activate", "activated", "activate_com", "deactivate", "is_active", "install", "Installation", "host", "Host", "Call",
           "write_tarnel_file", "read_tarnel_file", "read_fre_file", "ASSEMBLY_FILES"]

ASSEMBLY_FILES = assemblies.ASSEMBLY_FILES
_activation_lock = threading.Lock()


def _stand_ins():
    modules = {"clr": clr, "pythoncom": pythoncom}
    modules.update(system.MODULES)
    return modules


def _refuse_to_shadow(name, ours):
    present = sys.modules.get(name)
    if present is not None:
        if present is ours:
            return
        raise RuntimeError("a module %r is already imported (%r); the simulated host will not replace it"
                           % (name, present))
    try:
        found = importlib.util.find_spec(name)
    except (ImportError, ValueError):
        found = None
    if found is not None:
        raise RuntimeError("a real %r module is importable from %s; the simulated host will not shadow it"
                           % (name, found.origin))


def _install_stand_ins():
    """Put the stand-in modules and the namespace finder in place; return what was not there before:
    (names of the modules added to sys.modules, whether the finder was added)."""
    stand_ins = _stand_ins()
    for name in ("clr", "pythoncom", "System"):
        _refuse_to_shadow(name, stand_ins[name])
    added = [name for name, module in stand_ins.items() if sys.modules.get(name) is not module]
    sys.modules.update(stand_ins)
    return added, assemblies.install_finder()


def _remove_stand_ins(names, finder):
    """Remove the stand-in modules of `names` and, when `finder`, the namespace finder with the Brennic
    namespace modules it served."""
    stand_ins = _stand_ins()
    for name in names:
        if sys.modules.get(name) is stand_ins[name]:
            del sys.modules[name]
    if finder:
        assemblies.remove_finder()
        _host.forget_brennic_namespaces()


def activate():
    """Install the stand-in modules and the Brennic namespace finder; return the host."""
    with _activation_lock:
        _install_stand_ins()
    return host


@contextlib.contextmanager
def activated():
    """Activate the simulated host for a `with` block and give it:

        with brennic_sim.activated() as host:
            import clr
            ...

    On leaving, the block's activation removes what it installed and nothing else: what was active
    before stays active (inside an outer activate(), nothing changes). The host's state is kept; call
    host.reset() for a fresh one. Refuses, like activate(), to shadow a real clr or pythoncom."""
    with _activation_lock:
        added, finder = _install_stand_ins()
    try:
        yield host
    finally:
        with _activation_lock:
            _remove_stand_ins(added, finder)


def start(kind=None):
    """Start the host of `kind` and return it: "sim" activates the simulated bridge (activate()),
    "dotnet" the application's .NET assemblies through pythonnet (dotnet_host.start()). Without a kind,
    the environment variable BRENNIC_HOST decides, "sim" when unset. Call it before importing
    brennic_computer."""
    kind = kind or os.environ.get("BRENNIC_HOST") or "sim"
    if kind == "sim":
        return activate()
    if kind == "dotnet":
        from . import dotnet_host
        return dotnet_host.start()
    raise ValueError("the host is 'sim' or 'dotnet', not %r" % (kind,))


def activate_com(recorder=None):
    """Install the stand-in `pythoncom` alone, beside a real `clr`; it reports to `recorder` (a host with
    the journal and COM counters of brennic_sim.host, such as the .NET host) or else to the simulated
    host. Refuses, like activate(), when a real pythoncom is importable."""
    with _activation_lock:
        _refuse_to_shadow("pythoncom", pythoncom)
        sys.modules["pythoncom"] = pythoncom
        _host.use(recorder if recorder is not None else host)
    return recorder if recorder is not None else host


def deactivate():
    """Remove what activate() or activate_com() installed, and the Brennic namespace modules. The host's
    state is kept."""
    with _activation_lock:
        _remove_stand_ins(list(_stand_ins()), True)
        _host.use(host)


def is_active():
    return sys.modules.get("clr") is clr and assemblies.finder in sys.meta_path
