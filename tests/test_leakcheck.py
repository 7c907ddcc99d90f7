"""The leak check itself: it fails on calls that really leak, down to one
small string per call on CPython, and passes a call that only takes long to
warm up."""

import itertools

import pytest

from leakcheck import IS_PYPY, assert_no_leak
from support import core

numbers = itertools.count()
kept = []
CPYTHON_ONLY = pytest.mark.skipif(IS_PYPY, reason="PyPy lists no strings among its objects, and the bound "
                                                   "on its memory is for large growth")


class Record:
    pass


def leak_string_reference():
    """A new small string whose reference is never released, as a missing
    Py_DECREF in an extension leaks it."""
    import ctypes
    ctypes.pythonapi.Py_IncRef(ctypes.py_object("s%d" % next(numbers)))


def keep_string():
    kept.append("s%d" % next(numbers))


def keep_hundred_strings():
    number = next(numbers)
    kept.extend("s%d-%d" % (number, index) for index in range(100))


def keep_record():
    kept.append(Record())


# What a module leaks on each interpreter: on PyPy an extension that holds a
# reference keeps the object alive, as the list here does.
leak_from_module = keep_record if IS_PYPY else leak_string_reference


@pytest.fixture(autouse=True)
def release_kept():
    yield
    kept.clear()


@pytest.mark.parametrize("call", [
    pytest.param(leak_string_reference, id="new string, reference leaked", marks=CPYTHON_ONLY),
    pytest.param(keep_string, id="new string kept", marks=CPYTHON_ONLY),
    pytest.param(keep_hundred_strings, id="a hundred new strings kept"),
    pytest.param(keep_record, id="new object kept"),
    pytest.param(lambda: (core.FindDataProjectPaths({"CurrentDatasDirectory": "d", "CurrentProjectsDirectory": "p"}),
                          leak_from_module()), id="module call leaking"),
])
def test_fails_on_a_leak(call):
    with pytest.raises(AssertionError, match="no settling"):
        assert_no_leak(call)


@pytest.mark.skipif(IS_PYPY, reason="no reference counts on PyPy")
def test_fails_on_a_reference_leaked_to_a_watched_object():
    import ctypes

    watched = Record()
    with pytest.raises(AssertionError, match=r"refcount of watched object 1 \(Record\) \[40, 80, 160, "):
        assert_no_leak(lambda: ctypes.pythonapi.Py_IncRef(ctypes.py_object(watched)), "other", watched)


def test_passes_a_call_that_fills_a_bounded_cache():
    # Growth for the first 300 calls, as a cache filled on first use shows it.
    cache = {}

    def call():
        if len(cache) < 300:
            cache[len(cache)] = Record()

    assert_no_leak(call)
    assert len(cache) == 300


class Link:
    """An object with a finalizer that refers to the next one: PyPy frees such
    a chain one link per collection, as it frees the frames of an error's
    traceback that an extension has fetched."""

    def __init__(self, following):
        self.following = following
        self.payload = list(range(20))

    def __del__(self):
        pass


def test_passes_a_call_whose_garbage_is_freed_one_link_per_collection():
    def call():
        link = None
        for _ in range(12):
            link = Link(link)

    assert_no_leak(call)


def test_output_of_the_call_is_no_leak(capsys):
    assert_no_leak(lambda: print("a line printed by every call"))
    assert capsys.readouterr().out == ""
