"""State shared by every simulated host member: the journal, configured failures, answers and delays,
referenced assemblies, COM counters and per-thread objects."""

import collections
import numbers
import sys
import threading
import weakref

from .members import answerable_members, check_member, check_recorded, recorded_members

Call = collections.namedtuple("Call", "name args thread")


class Configured:
    """A configured failure or answer, used `remaining` more times (None: until reset)."""

    __slots__ = ("value", "remaining")

    def __init__(self, value, remaining):
        self.value = value
        self.remaining = remaining


def take(table, name):
    """Pop one use of the entry configured for `name`; return (found, value)."""
    entry = table.get(name)
    if entry is None:
        return False, None
    if entry.remaining is not None:
        entry.remaining -= 1
        if entry.remaining <= 0:
            del table[name]
    return True, entry.value


def configured_failure(table, name):
    """The exception of one use of the failure configured for `name` (a class is made with the message
    "simulated failure of NAME"), or None."""
    found, exc = take(table, name)
    if not found:
        return None
    return exc("simulated failure of %s" % name) if isinstance(exc, type) else exc


def configured_answer(table, name, value):
    """One use of the answer configured for `name`, or `value` when none is."""
    found, answer = take(table, name)
    return answer if found else value


def check_seconds(seconds):
    if not isinstance(seconds, numbers.Real) or isinstance(seconds, bool) or not seconds >= 0:
        raise ValueError("seconds must be a number >= 0, got %r" % (seconds,))


def check_times(times):
    if times is not None and (not isinstance(times, int) or isinstance(times, bool) or times < 1):
        raise ValueError("times must be None or a positive int, got %r" % (times,))


def check_exception(exc):
    if not (isinstance(exc, BaseException) or (isinstance(exc, type) and issubclass(exc, BaseException))):
        raise TypeError("exc must be an exception instance or class, got %r" % (exc,))


def _is_brennic_namespace(module_name):
    return module_name == "Brennic" or module_name.startswith("Brennic.")


class FileFormats:
    """The files both hosts write and read in the same formats, read and written without a host call."""

    @staticmethod
    def write_tarnel_file(path, *args, **kwargs):
        from .core import write_tarnel_file
        return write_tarnel_file(path, *args, **kwargs)

    @staticmethod
    def read_tarnel_file(path):
        from .core import read_tarnel_file
        return read_tarnel_file(path)

    @staticmethod
    def read_fre_file(path):
        from .core import read_fre_file
        return read_fre_file(path)

    @staticmethod
    def read_project_file(path):
        from .project import read_project_file
        return read_project_file(path)


class Host(FileFormats):
    """The simulated host: every member of the stand-in modules records its calls here."""

    kind = "sim"

    def __init__(self):
        self._lock = threading.RLock()
        self.journal = []
        # False stops journal growth (e.g. while a call is repeated for a leak check); failures and
        # answers still apply
        self.recording = True
        self.settings = {}
        self._failures = {}
        self._answers = {}
        self._delays = {}
        # set by reset() to release the calls still held by a delay
        self._wake = threading.Event()
        # assembly name (e.g. "Brennic.SDK") -> absolute path of the referenced assembly file
        self.assemblies = {}
        # native library name (e.g. "Brennic.Norvex") -> path it was initialised from
        self.libraries = {}
        self.installation = None
        self._com = {}
        # Python thread object -> System.Threading.Thread object (see system.py); keyed by the
        # thread object rather than its ident because idents are reused by later threads
        self.threads = weakref.WeakKeyDictionary()

    # -- journal -----------------------------------------------------------------
    def enter(self, name, *args):
        """Record Call(name, args, thread_ident), wait out the delay configured for `name`, then raise
        the failure configured for it, if any. A name that is no member of the host is refused."""
        check_recorded(name)
        with self._lock:
            if self.recording:
                self.journal.append(Call(name, args, threading.get_ident()))
            exc = configured_failure(self._failures, name)
            _, seconds = take(self._delays, name)
            wake = self._wake
        if seconds:
            wake.wait(seconds)
        if exc is not None:
            try:
                raise exc
            finally:
                # No reference cycle error -> traceback -> this frame -> error: on PyPy an
                # extension that fetches the error (PyErr_Fetch) would keep the cycle alive.
                del exc

    def result(self, name, value):
        """Return the answer configured for `name` if one is set, else `value`."""
        with self._lock:
            return configured_answer(self._answers, name, value)

    def calls(self, name):
        with self._lock:
            return [call.args for call in self.journal if call.name == name]

    def names(self):
        with self._lock:
            return [call.name for call in self.journal]

    @staticmethod
    def members():
        """The names of every member the journal can record, each of which fail() accepts."""
        return recorded_members()

    @staticmethod
    def answerable_members():
        """The member names answer() accepts: those whose result an answer replaces."""
        return answerable_members()

    def clear_journal(self):
        with self._lock:
            del self.journal[:]

    def current_thread(self):
        """The calling thread as the journal names it."""
        return threading.get_ident()

    # -- configuration -----------------------------------------------------------
    def fail(self, name, exc, times=None):
        """Make the member `name` raise `exc` (an exception instance or class) when called, `times`
        times or until reset. A name the host has no member for is refused."""
        check_member(name, answer=False)
        check_exception(exc)
        check_times(times)
        with self._lock:
            self._failures[name] = Configured(exc, times)

    def answer(self, name, value, times=None):
        """Make the member `name` return `value`, `times` times or until reset. A name the host has
        no member for, or whose result is not configurable, is refused."""
        check_member(name, answer=True)
        check_times(times)
        with self._lock:
            self._answers[name] = Configured(value, times)

    def delay(self, name, seconds, times=None):
        """Make `name` take `seconds` on the calling thread before it answers or fails (a slow solver:
        `host.delay("NorvexSolver.Run", 5)`). reset() releases the calls still waiting. A name the host
        has no member for is refused."""
        check_member(name, answer=False)
        check_seconds(seconds)
        check_times(times)
        with self._lock:
            self._delays[name] = Configured(seconds, times)

    # -- COM apartment counters ----------------------------------------------------
    def com_add(self, delta):
        """Add `delta` to the calling thread's COM initialisation count."""
        ident = threading.get_ident()
        with self._lock:
            self._com[ident] = self._com.get(ident, 0) + delta

    def com_balance(self):
        """{thread_ident: CoInitialize calls minus CoUninitialize calls} for every thread that made one."""
        with self._lock:
            return dict(self._com)

    # -- installations -------------------------------------------------------------
    def install(self, root, **options):
        """A complete simulated installation (brennic_sim.install)."""
        from .installation import install
        return install(root, **options)

    # -- reset -------------------------------------------------------------------
    def reset(self):
        with self._lock:
            del self.journal[:]
            self.recording = True
            self.settings.clear()
            self._failures.clear()
            self._answers.clear()
            self._delays.clear()
            self._wake.set()
            self._wake = threading.Event()
            self.assemblies.clear()
            self.libraries.clear()
            self.installation = None
            self._com.clear()
            self.threads.clear()
            forget_brennic_namespaces()


def forget_brennic_namespaces():
    """Drop the Brennic.* modules so they must be referenced and imported again."""
    for module_name in [m for m in list(sys.modules) if _is_brennic_namespace(m)]:
        sys.modules.pop(module_name, None)


host = Host()
_current = host


def current():
    """The host the Python-side stand-ins (pythoncom) report to: the simulated host, or the .NET host
    that activate_com() was given."""
    return _current


def use(recorder):
    global _current
    _current = recorder
