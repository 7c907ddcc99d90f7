"""Stand-in for the COM support module: per-thread CoInitialize/CoUninitialize counters, kept by the
host it reports to (the simulated host, or the .NET host beside a real clr; read them with
`host.com_balance()`)."""

from ._host import current as host


def CoInitialize():
    recorder = host()
    recorder.enter("pythoncom.CoInitialize")
    recorder.com_add(1)
    return recorder.result("pythoncom.CoInitialize", None)


def CoUninitialize():
    recorder = host()
    recorder.enter("pythoncom.CoUninitialize")
    recorder.com_add(-1)
    return recorder.result("pythoncom.CoUninitialize", None)


def com_initialised():
    """True when the calling thread has initialised COM (more CoInitialize than CoUninitialize calls)."""
    recorder = host()
    return recorder.com_balance().get(recorder.current_thread(), 0) > 0
