"""Stand-in for the COM support module: per-thread CoInitialize/CoUninitialize counters
(read them with `host.com_balance()`)."""

from ._host import host


def CoInitialize():
    host.enter("pythoncom.CoInitialize")
    host.com_add(1)
    return host.result("pythoncom.CoInitialize", None)


def CoUninitialize():
    host.enter("pythoncom.CoUninitialize")
    host.com_add(-1)
    return host.result("pythoncom.CoUninitialize", None)


def com_initialised():
    """True when the calling thread has initialised COM (more CoInitialize than CoUninitialize calls)."""
    import threading
    return host.com_balance().get(threading.get_ident(), 0) > 0
