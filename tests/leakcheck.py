"""Leak check: a call repeated many times must not grow the refcounts of the
objects passed in, the number of live objects, or traced memory.

CPython: refcounts of the watched objects and memory traced by tracemalloc.
PyPy (no refcounts to read, no tracemalloc): the number of objects the
garbage collector tracks."""

import gc
import sys

IS_PYPY = hasattr(sys, "pypy_version_info")

if not IS_PYPY:
    import tracemalloc


def _collect():
    for _ in range(3):
        gc.collect()


def assert_no_leak(call, *watched, rounds=300, warmup=30, max_growth_bytes=64 * 1024):
    """Runs `call()` `warmup` times, then `rounds` times more, and fails when
    anything grew in proportion to the number of calls.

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
    if IS_PYPY:
        before = len(gc.get_objects())
        run(rounds)
        _collect()
        growth = len(gc.get_objects()) - before
        assert growth < rounds // 2, f"{growth} more live objects after {rounds} calls"
        return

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
    after_refs = [sys.getrefcount(obj) for obj in watched]
    # A drop is no leak (a cache elsewhere may let go of a reference meanwhile).
    assert all(a <= b for a, b in zip(after_refs, before_refs)), f"refcounts grew: {before_refs} -> {after_refs}"
    growth = end - start
    assert growth < max_growth_bytes, f"traced memory grew by {growth} bytes over {rounds} calls"
