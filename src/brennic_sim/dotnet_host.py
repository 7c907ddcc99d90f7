"""The simulated application as real .NET assemblies, driven through pythonnet's `clr`.

The C# sources under `csharp/` (one folder per assembly) compile with Mono's `mcs` into the six
assemblies of an installation. `start()` loads the .NET runtime through pythonnet, references the
assemblies, puts the simulated `pythoncom` beside the real `clr` (Windows COM does not exist here) and
returns a `DotnetHost`: the same test-facing surface as `brennic_sim.host` (journal, configured answers,
failures and delays, setting overrides, COM counters, installations, the file readers), backed
by the static class `Brennic.Simulation.Host` of Brennic.Helper.dll.

    from brennic_sim import dotnet_host
    host = dotnet_host.start()              # before the program that uses the application is imported
    site = host.install("/tmp/site")       # its settings files: site.settings_path, site.data_sources_path

Mono limit: one or two Python threads calling into .NET at a time work; four at once deadlocked
(Mono 6.8). The scripting module calls .NET from one worker thread at a time.
"""

import collections.abc
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import warnings

from . import _host, members
from ._host import Call, FileFormats

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "csharp")
# Build order: each assembly with the assemblies it references.
ASSEMBLIES = (
    ("Brennic.Helper", ()),
    ("Brennic.SDK", ("Brennic.Helper",)),
    ("Brennic.Olvaris.Core", ("Brennic.Helper", "Brennic.SDK")),
    ("Brennic.Olvaris.Project", ("Brennic.Helper", "Brennic.SDK", "WindowsBase")),
    ("Brennic.Norvex.Core", ("Brennic.Helper", "Brennic.SDK", "Brennic.Olvaris.Core")),
    ("Brennic.Dodiz.Core", ("Brennic.Helper", "Brennic.SDK", "Brennic.Olvaris.Core")),
)
STAMP = "sources.sha256"
# Host members the Python side serves itself: their failures and answers may be Python objects.
PYTHON_SIDE = ("pythoncom.", "clr.AddReference")
_MONO_WARNING = "Hosting Mono versions before v6.12"


# -- building ------------------------------------------------------------------------------------

def _source_files(assembly):
    folder = os.path.join(SOURCES, assembly)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".cs"))


def sources_digest():
    """SHA-256 over every C# source and the build layout: assemblies are rebuilt when it changes."""
    digest = hashlib.sha256(repr(ASSEMBLIES).encode())
    for assembly, _ in ASSEMBLIES:
        for path in _source_files(assembly):
            digest.update(os.path.relpath(path, SOURCES).replace(os.sep, "/").encode())
            with open(path, "rb") as stream:
                digest.update(stream.read())
    return digest.hexdigest()


def default_build_directory():
    return os.environ.get("BRENNIC_DOTNET_BUILD") or os.path.join(
        os.path.expanduser("~"), ".cache", "brennic_sim", "dotnet")


def _compiler():
    compiler = os.environ.get("BRENNIC_CSC") or shutil.which("mcs") or shutil.which("csc")
    if compiler is None:
        raise RuntimeError("no C# compiler found: install Mono's mcs (Debian: apt-get install mono-devel) "
                           "or set BRENNIC_CSC")
    return compiler


def build(directory=None):
    """Compile the assemblies into `directory` (default: BRENNIC_DOTNET_BUILD or a per-user cache) unless
    it already holds those of the same sources; return the directory."""
    directory = os.path.abspath(directory or default_build_directory())
    digest = sources_digest()
    stamp = os.path.join(directory, STAMP)
    if _read(stamp) == digest and all(os.path.isfile(os.path.join(directory, name + ".dll"))
                                      for name, _ in ASSEMBLIES):
        return directory
    os.makedirs(directory, exist_ok=True)
    compiler = _compiler()
    # Compiled aside and moved in place, so that a reader never sees a half-written assembly.
    with tempfile.TemporaryDirectory(dir=directory) as staging:
        for name, references in ASSEMBLIES:
            options = ["-r:" + (os.path.join(staging, ref + ".dll") if ref.startswith("Brennic.") else ref)
                       for ref in references]
            command = [compiler, "-nologo", "-target:library", "-out:" + os.path.join(staging, name + ".dll")]
            done = subprocess.run(command + options + _source_files(name), capture_output=True, text=True)
            if done.returncode != 0:
                raise RuntimeError("compiling %s failed:\n%s%s" % (name, done.stdout, done.stderr))
        for name, _ in ASSEMBLIES:
            os.replace(os.path.join(staging, name + ".dll"), os.path.join(directory, name + ".dll"))
    with open(stamp, "w") as stream:
        stream.write(digest)
    return directory


def _read(path):
    try:
        with open(path) as stream:
            return stream.read().strip()
    except OSError:
        return None


# -- the runtime --------------------------------------------------------------------------------------

def load_runtime():
    """pythonnet's `clr` on the .NET runtime of this platform (Mono outside Windows), without the one
    warning pythonnet gives for Mono before 6.12."""
    if "clr" not in sys.modules:
        import pythonnet
        with warnings.catch_warnings():
            warnings.filterwarnings("ignore", message=_MONO_WARNING, category=UserWarning)
            if pythonnet.get_runtime_info() is None:
                pythonnet.load("mono" if os.name != "nt" else None)
            import clr  # noqa: F401
    import clr
    return clr


def start(directory=None):
    """Build (when needed) and load the assemblies, activate the simulated pythoncom beside the real
    clr, reset the host and return the `DotnetHost`."""
    from . import activate_com
    directory = build(directory)
    clr = load_runtime()
    # Once loaded, an assembly stays for the process; loading every one now makes the namespaces
    # importable from the start, whichever installation the module later loads them from.
    for name, _ in ASSEMBLIES:
        clr.AddReference(os.path.join(directory, name + ".dll"))
    from Brennic.Simulation import Host as NetHost
    host = DotnetHost(NetHost, directory, clr)
    activate_com(host)
    host.reset()
    return host


# -- the test-facing host ------------------------------------------------------------------------------

def _python_side(name):
    return name.startswith(PYTHON_SIDE)


def _is_dotnet_error(exc):
    import System
    return isinstance(exc, System.Exception) or (isinstance(exc, type) and issubclass(exc, System.Exception))


def to_net(value):
    """A Python value as the .NET host should hold it: integers as Int32 (Int64 when too large), so that
    an `int` answer or setting reaches the host as a number, not as a Python object."""
    import System
    if isinstance(value, int) and not isinstance(value, bool):
        return System.Int32(value) if -2 ** 31 <= value < 2 ** 31 else System.Int64(value)
    return value


class _Settings(collections.abc.MutableMapping):
    """host.settings[(category, name)] = value overrides what GetSettingValue reads from the file."""

    def __init__(self, net):
        self._net = net

    def __getitem__(self, key):
        found, value = self._net.TryGetSetting(*key, None)
        if not found:
            raise KeyError(key)
        return value

    def __setitem__(self, key, value):
        category, name = key
        self._net.SetSetting(category, name, to_net(value))

    def __delitem__(self, key):
        if not self._net.RemoveSetting(*key):
            raise KeyError(key)

    def __iter__(self):
        return iter([tuple(key) for key in self._net.SettingKeys()])

    def __len__(self):
        return len(self._net.SettingKeys())


class RecordingBridge:
    """The real `clr` module, with each AddReference call recorded in the host's journal (and failing or
    answering as configured) before the bridge runs it. Meant for the scripting module's `clr` global."""

    def __init__(self, bridge, host):
        self._bridge = bridge
        self._host = host

    def AddReference(self, name):
        self._host.enter("clr.AddReference", name)
        return self._host.result("clr.AddReference", self._bridge.AddReference(name))

    def __getattr__(self, name):
        return getattr(self._bridge, name)


class DotnetHost(FileFormats):
    """brennic_sim.host's surface for the .NET host. Its members fail with .NET exceptions only
    (`host.fail("Model.SaveToFile", System.IO.IOException)`); the Python-side members (pythoncom,
    the recorded clr.AddReference) also take Python exceptions and answers."""

    kind = "dotnet"

    def __init__(self, net, directory, clr):
        self._net = net
        self._lock = threading.Lock()
        self._failures = {}
        self._answers = {}
        self.directory = directory
        self.settings = _Settings(net)
        self.bridge = RecordingBridge(clr, self)
        self.installation = None

    # -- journal -----------------------------------------------------------------------------
    @property
    def journal(self):
        return [Call(call.Name, tuple(call.Args), call.Thread) for call in self._net.Journal()]

    @property
    def recording(self):
        return self._net.Recording

    @recording.setter
    def recording(self, value):
        self._net.Recording = value

    def enter(self, name, *args):
        """Record a call made on the Python side, then raise the failure configured for it."""
        import System
        members.check_recorded(name)
        self._net.Enter(name, System.Array[System.Object]([to_net(arg) for arg in args]))
        with self._lock:
            exc = _host.configured_failure(self._failures, name)
        if exc is not None:
            try:
                raise exc
            finally:
                del exc     # no cycle error -> traceback -> this frame -> error

    def result(self, name, value):
        with self._lock:
            return _host.configured_answer(self._answers, name, value)

    def calls(self, name):
        return [tuple(args) for args in self._net.Calls(name)]

    def names(self):
        return list(self._net.Names())

    def clear_journal(self):
        self._net.ClearJournal()

    def current_thread(self):
        """The calling thread as the journal names it (its managed thread id)."""
        import System
        return System.Threading.Thread.CurrentThread.ManagedThreadId

    # -- members -------------------------------------------------------------------------------
    @staticmethod
    def members():
        """The member names the journal can hold: those of the simulated host, which the .NET host
        records alike, without the .NET base library's."""
        return members.recorded_members() - members.base_library_members()

    @staticmethod
    def answerable_members():
        return members.answerable_members() - members.base_library_members()

    @staticmethod
    def _check_member(name, answer):
        members.check_member(name, answer=answer)
        if name in members.base_library_members():
            raise ValueError("the .NET host has no member %r: calls of the .NET base library go to .NET itself"
                             % (name,))

    # -- configuration -----------------------------------------------------------------------
    def fail(self, name, exc, times=None):
        self._check_member(name, answer=False)
        _host.check_times(times)
        if _is_dotnet_error(exc):
            import clr
            self._net.Fail(name, clr.GetClrType(exc) if isinstance(exc, type) else exc,
                           -1 if times is None else times)
        elif _python_side(name):
            _host.check_exception(exc)
            with self._lock:
                self._failures[name] = _host.Configured(exc, times)
        else:
            raise TypeError("the .NET host's member %s fails with a .NET exception (System.*), not %r"
                            % (name, exc))

    def delay(self, name, seconds, times=None):
        """Make `name` take `seconds` on the calling thread before it answers or fails; reset() releases
        the calls still waiting."""
        self._check_member(name, answer=False)
        _host.check_seconds(seconds)
        _host.check_times(times)
        self._net.Delay(name, float(seconds), -1 if times is None else times)

    def answer(self, name, value, times=None):
        self._check_member(name, answer=True)
        _host.check_times(times)
        if _python_side(name):
            with self._lock:
                self._answers[name] = _host.Configured(value, times)
        else:
            self._net.Answer(name, to_net(value), -1 if times is None else times)

    # -- COM apartments ------------------------------------------------------------------------
    def com_add(self, delta):
        self._net.ComAdd(delta)

    def com_balance(self):
        return {int(thread): int(count) for thread, count in self._net.ComBalance()}

    # -- installations ---------------------------------------------------------------------------
    def install(self, root, **options):
        """A complete installation with the compiled assemblies (brennic_sim.install), registered as the
        one whose settings the application reads."""
        from .installation import install
        inst = install(root, assemblies_from=self.directory, **options)
        self._net.RegisterInstallation(inst.settings_path, inst.data_sources_path)
        self.installation = inst
        return inst

    # -- reset -------------------------------------------------------------------------------------
    def reset(self):
        """Empty journal, nothing configured, no installation registered; every thread starts again in
        the initial culture (fr-FR). Loaded assemblies stay loaded: .NET cannot unload them."""
        with self._lock:
            self._failures.clear()
            self._answers.clear()
        self._net.Reset()
        self.installation = None


def main(argv=None):
    """python -m brennic_sim.dotnet_host build [DIRECTORY]: compile the assemblies when their sources
    changed and print the directory."""
    import argparse
    parser = argparse.ArgumentParser(prog="python -m brennic_sim.dotnet_host")
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("build", help="compile the host assemblies (cached)").add_argument("directory", nargs="?")
    arguments = parser.parse_args(argv)
    print(build(arguments.directory))


if __name__ == "__main__":
    main()
