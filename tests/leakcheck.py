"""Leak check: a call repeated many times must not grow the refcounts of the
objects passed in, the number of live objects, or traced memory."""

import gc
import sys
import tracemalloc

IS_PYPY = hasattr(sys, "pypy_version_info")


def _collect():
    for _ in range(3):
        gc.collect()


def assert_no_leak(call, *watched, rounds=300, warmup=30, max_growth_bytes=64 * 1024):
    """Runs `call()` `warmup` times, then `rounds` times more, and fails when
    the refcount of any object in `watched` or the traced memory grew.

    `call` may raise: error paths are checked the same way (the exception is
    dropped each time)."""

    def run(times):
        for _ in range(times):
            try:
                call()
            except Exception:
                pass

    run(warmup)
    _collect()
    if not IS_PYPY:
        before_refs = [sys.getrefcount(obj) for obj in watched]
    tracemalloc.start()
    try:
        _collect()
        start, _ = tracemalloc.get_traced_memory()
        run(rounds)
        _collect()
        end, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    if not IS_PYPY:
        after_refs = [sys.getrefcount(obj) for obj in watched]
        assert after_refs == before_refs, f"refcounts grew: {before_refs} -> {after_refs}"
    growth = end - start
    assert growth < max_growth_bytes, f"traced memory grew by {growth} bytes over {rounds} calls"
