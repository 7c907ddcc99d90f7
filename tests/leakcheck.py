"""Leak check: a call repeated many times must not keep growing the refcounts
of the objects it is given, the number of live objects or the memory in use.

The call runs in rounds; after each round garbage is collected and every
measure is read. The first rounds warm up caches, free lists and state built
on first use, for as long as that takes: a round that grows beyond the bounds
per call below is followed by one twice as long, and the check passes once
SETTLED_ROUNDS rounds in a row stay within the bounds. Growth that has not
settled after MAX_CALLS calls fails it.

What is measured:
- CPython: the refcount of each watched object (no growth at all), the
  objects the garbage collector tracks, and memory as the allocators count
  it: the blocks of Python's small-object allocator, and the bytes of the C
  heap (AddressSanitizer's count where it runs, else glibc's). Where the
  allocators give no count, tracemalloc's traced memory. One new small string
  kept per call fails the check.
- PyPy (no refcounts): the objects the garbage collector lists, which leave
  out strings, and the memory of the collector's arenas, with a bound for
  large growth only: PyPy's own caches and those of its JIT move it by
  hundreds of bytes per call for thousands of calls. Each reading follows
  collections until the heap stops shrinking: PyPy frees some garbage one
  link of a chain per collection.
"""

import ctypes
import gc
import sys

import pytest

IS_PYPY = hasattr(sys, "pypy_version_info")

if IS_PYPY:
    import pypyjit
else:
    import tracemalloc

# The checks measure the module against the simulated bridge: with pythonnet, each call that matches
# no overload keeps some memory of the bridge's own, which these bounds would count.
SIM_ONLY = pytest.mark.sim_only("the bridge's own memory on refused calls would count as the module's")

FIRST_ROUND_CALLS = 40
SETTLED_ROUNDS = 2
MAX_CALLS = 2560
# Growth allowed per call in a settled round. The smallest new string takes
# one block of Python's small-object allocator, about 50 bytes.
MAX_OBJECTS_PER_CALL = 0.25
MAX_BLOCKS_PER_CALL = 0.25
MAX_BYTES_PER_CALL = 512 if IS_PYPY else 16
# PyPy: collections after a round at most, while each one still frees memory.
MAX_COLLECTIONS = 100


class _Discard:
    """Standard output and error during the rounds: what the call prints
    must not pile up in a capture buffer and pass for a leak."""

    def write(self, text):
        return len(text)

    def flush(self):
        pass


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")]


def _process_function(name, restype):
    """A C function of the running process, or None where there is none."""
    try:
        function = getattr(ctypes.CDLL(None), name)
    except (OSError, TypeError, AttributeError):
        return None
    function.restype, function.argtypes = restype, ()
    return function


def _c_heap_bytes():
    """The C heap's bytes in use: AddressSanitizer's count, or glibc's (which
    takes the chunks in its per-thread caches for in use); None without."""
    sanitizer = _process_function("__sanitizer_get_current_allocated_bytes", ctypes.c_size_t)
    if sanitizer is not None:
        return sanitizer
    mallinfo2 = _process_function("mallinfo2", _MallInfo2)
    if mallinfo2 is None or not sys.getallocatedblocks():
        # Without Python's small-object allocator every object is in glibc's
        # heap, where its caches hide too much: tracemalloc counts them.
        return None

    def in_use():
        info = mallinfo2()
        return info.uordblks + info.hblkhd
    return in_use


def _pypy_arena_bytes():
    # Large objects (file buffers among them) live outside the arenas and are
    # freed a varying number of collections late.
    return gc.get_stats()._s.total_arena_memory


def _memory_measures():
    """(name, bound per call, read) of each measure of memory."""
    if IS_PYPY:
        return [("arena bytes", MAX_BYTES_PER_CALL, _pypy_arena_bytes)]
    measures = []
    if sys.getallocatedblocks():
        measures.append(("allocated blocks", MAX_BLOCKS_PER_CALL, sys.getallocatedblocks))
    c_heap = _c_heap_bytes()
    if c_heap is not None:
        measures.append(("C heap bytes", MAX_BYTES_PER_CALL, c_heap))
    else:
        # Traced from the import of this module, before any test runs: a block
        # allocated before tracing began is freed unseen, and its replacement
        # would count as growth.
        if not tracemalloc.is_tracing():
            tracemalloc.start()
        measures.append(("traced bytes", MAX_BYTES_PER_CALL, lambda: tracemalloc.get_traced_memory()[0]))
    return measures


MEMORY_MEASURES = _memory_measures()


def _measures(watched):
    """(name, bound per call or None for no growth at all, read) of each measure."""
    measures = [("live objects", MAX_OBJECTS_PER_CALL, lambda: len(gc.get_objects()))] + MEMORY_MEASURES
    if not IS_PYPY:
        measures += [("refcount of watched object %d (%s)" % (index, type(obj).__name__), None,
                      lambda obj=obj: sys.getrefcount(obj)) for index, obj in enumerate(watched)]
    return measures


def _collect_until_heap_settles():
    """PyPy: collects until the heap has not shrunk in two collections in a
    row. Some garbage is freed one link of a chain per collection: the C-level
    copy of a traceback that an extension gets (an error it fetches) holds the
    copies of the next entry and of the frame, and a frame's copy holds its
    locals, so the frames of an error raised N frames deep stay for about
    2N+1 collections; objects with finalizers that refer to one another go
    one per collection."""
    before = _pypy_arena_bytes()
    unchanged = 0
    for _ in range(MAX_COLLECTIONS):
        gc.collect()
        after = _pypy_arena_bytes()
        unchanged = unchanged + 1 if after >= before else 0
        if unchanged == 2:
            break
        before = after


def _collect():
    if IS_PYPY:
        _collect_until_heap_settles()
    else:
        # The type attribute cache holds up to 4096 attribute names, by their
        # address: a name made anew for each lookup (getattr with a C string,
        # as open() does for its codec) fills it for thousands of calls where
        # the allocator does not hand the same address back at once.
        sys._clear_type_cache()
    gc.collect()


def _without_jit():
    """PyPy: turns the JIT off and lets go of its machine code (what it
    compiles for each new path stays), then collects until the heap stops
    shrinking, so that no late freeing hides growth."""
    pypyjit.set_param("off")
    pypyjit.releaseall()
    _collect_until_heap_settles()


def _run(call, times):
    streams = sys.stdout, sys.stderr
    sys.stdout = sys.stderr = _Discard()
    try:
        for _ in range(times):
            try:
                call()
            except Exception:
                pass
    finally:
        sys.stdout, sys.stderr = streams


def assert_no_leak(call, *watched):
    """Runs `call()` in rounds until the measures settle; fails when they do
    not, with each measure's growth round by round.

    `call` may raise: error paths are checked the same way (the exception is
    dropped each time)."""
    measures = _measures(watched)
    garbage = len(gc.garbage)
    rounds, growth = [], {name: [] for name, _, _ in measures}
    calls, settled = FIRST_ROUND_CALLS, 0
    if IS_PYPY:
        _without_jit()
    try:
        _collect()
        previous = [read() for _, _, read in measures]
        while settled < SETTLED_ROUNDS and sum(rounds) + calls <= MAX_CALLS:
            _run(call, calls)
            _collect()
            current = [read() for _, _, read in measures]
            within = True
            for (name, bound, _), before, after in zip(measures, previous, current):
                growth[name].append(after - before)
                within = within and after - before <= (bound or 0) * calls
            previous = current
            rounds.append(calls)
            if within:
                settled += 1
            else:
                settled, calls = 0, 2 * calls
    finally:
        if IS_PYPY:
            pypyjit.set_param("default")
    assert len(gc.garbage) == garbage, "uncollectable garbage: %r" % (gc.garbage[garbage:],)
    assert settled == SETTLED_ROUNDS, "no settling in %d calls; growth in rounds of %s calls: %s" % (
        sum(rounds), rounds, "; ".join("%s %s" % (name, values) for name, values in growth.items()))
