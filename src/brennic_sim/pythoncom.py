"""Stand-in for the COM support module: per-thread CoInitialize/CoUninitialize counters, kept by the
host it reports to (the simulated host, or the .NET host beside a real clr; read them with
`host.com_balance()`)."""

from . import _host


def CoInitialize():
    host = _host.current()
    host.enter("pythoncom.CoInitialize")
    host.com_add(1)
    return host.result("pythoncom.CoInitialize", None)


def CoUninitialize():
    host = _host.current()
    host.enter("pythoncom.CoUninitialize")
    host.com_add(-1)
    return host.result("pythoncom.CoUninitialize", None)


def com_initialised():
    """True when the calling thread has initialised COM (more CoInitialize than CoUninitialize calls)."""
    host = _host.current()
    return host.com_balance().get(host.current_thread(), 0) > 0
