"""Measurements behind the plan for the module's speed work, made with a small
C++ extension built for the running interpreter (most telling under PyPy,
where every call between C and the runtime crosses its emulation layer):

1. The vector calls with and without `PY_VECTORCALL_ARGUMENTS_OFFSET` in the
   count: whether the callee receives its positional arguments.
2. The cost of one crossing: a C function that returns None, reads a dict
   entry, raises OSError, or throws and catches a C++ exception first; a
   Python function called from C (vector call or argument tuple) against the
   same function called from Python; the guard's refusal made in C without a
   C++ throw, against the module's and the Cython build's (run before setup).
3. The two loop rows written as Python functions whose globals are
   brennic_core's own namespace, called once from C: what the module would
   reach by running these loops as compiled Python, against the module itself
   and the Cython build.

    python bench/cpyext_probe.py [--rounds N]
"""

import argparse
import os
import subprocess
import sys
import sysconfig
import types

import cython_build
import run

PROBE_SOURCE = r"""
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <exception>

namespace {

struct Refused : std::exception {};

[[gnu::noinline]] void refuse() { throw Refused(); }

// vectorcall_dict(callable, argument, offset_flag, kwargs_or_None)
PyObject* vectorcall_dict(PyObject*, PyObject* const* args, Py_ssize_t) {
    PyObject* slots[2] = {nullptr, args[1]};
    size_t count = 1;
    if (PyObject_IsTrue(args[2])) count |= PY_VECTORCALL_ARGUMENTS_OFFSET;
    return PyObject_VectorcallDict(args[0], slots + 1, count, args[3] == Py_None ? nullptr : args[3]);
}

// vectorcall(callable, argument, offset_flag)
PyObject* vectorcall(PyObject*, PyObject* const* args, Py_ssize_t) {
    PyObject* slots[2] = {nullptr, args[1]};
    size_t count = 1;
    if (PyObject_IsTrue(args[2])) count |= PY_VECTORCALL_ARGUMENTS_OFFSET;
    return PyObject_Vectorcall(args[0], slots + 1, count, nullptr);
}

// vectorcall_method(object, name, argument, offset_flag)
PyObject* vectorcall_method(PyObject*, PyObject* const* args, Py_ssize_t) {
    PyObject* slots[3] = {nullptr, args[0], args[2]};
    size_t count = 2;
    if (PyObject_IsTrue(args[3])) count |= PY_VECTORCALL_ARGUMENTS_OFFSET;
    return PyObject_VectorcallMethod(args[1], slots + 1, count, nullptr);
}

// call(callable, *args): one call from C, vector convention.
PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return PyObject_Vectorcall(args[0], args + 1, nargs - 1, nullptr);
}

// call_tuple(callable, *args): one call from C through an argument tuple.
PyObject* call_tuple(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PyObject* tuple = PyTuple_New(nargs - 1);
    if (tuple == nullptr) return nullptr;
    for (Py_ssize_t i = 1; i < nargs; ++i) {
        Py_INCREF(args[i]);
        PyTuple_SET_ITEM(tuple, i - 1, args[i]);
    }
    PyObject* result = PyObject_Call(args[0], tuple, nullptr);
    Py_DECREF(tuple);
    return result;
}

// get_item(dict, key): one dictionary lookup from C (as a module global is read).
PyObject* get_item(PyObject*, PyObject* const* args, Py_ssize_t) {
    PyObject* value = PyDict_GetItemWithError(args[0], args[1]);
    if (value == nullptr && !PyErr_Occurred()) value = Py_None;
    Py_XINCREF(value);
    return value;
}

PyObject* none(PyObject*, PyObject* const*, Py_ssize_t) { Py_RETURN_NONE; }

PyObject* raise_oserror(PyObject*, PyObject* const* args, Py_ssize_t) {
    PyErr_SetObject(PyExc_OSError, args[0]);
    return nullptr;
}

PyObject* throw_then_raise(PyObject*, PyObject* const* args, Py_ssize_t) {
    try {
        refuse();
    } catch (const Refused&) {
        PyErr_SetObject(PyExc_OSError, args[0]);
    }
    return nullptr;
}

// refuse_like_guard(namespace, message): the guard's refusal without a C++
// throw: read `_validSetup_` from the namespace, test it, raise OSError(message).
PyObject* refuse_like_guard(PyObject*, PyObject* const* args, Py_ssize_t) {
    static PyObject* name = PyUnicode_InternFromString("_validSetup_");
    PyObject* value = PyDict_GetItemWithError(args[0], name);
    if (value == nullptr) return nullptr;
    int valid = PyObject_IsTrue(value);
    if (valid < 0) return nullptr;
    if (valid) Py_RETURN_NONE;
    PyErr_SetObject(PyExc_OSError, args[1]);
    return nullptr;
}

PyMethodDef methods[] = {
    {"vectorcall_dict", (PyCFunction)(void (*)(void))vectorcall_dict, METH_FASTCALL, nullptr},
    {"vectorcall", (PyCFunction)(void (*)(void))vectorcall, METH_FASTCALL, nullptr},
    {"vectorcall_method", (PyCFunction)(void (*)(void))vectorcall_method, METH_FASTCALL, nullptr},
    {"call", (PyCFunction)(void (*)(void))call, METH_FASTCALL, nullptr},
    {"call_tuple", (PyCFunction)(void (*)(void))call_tuple, METH_FASTCALL, nullptr},
    {"get_item", (PyCFunction)(void (*)(void))get_item, METH_FASTCALL, nullptr},
    {"refuse_like_guard", (PyCFunction)(void (*)(void))refuse_like_guard, METH_FASTCALL, nullptr},
    {"none", (PyCFunction)(void (*)(void))none, METH_FASTCALL, nullptr},
    {"raise_oserror", (PyCFunction)(void (*)(void))raise_oserror, METH_FASTCALL, nullptr},
    {"throw_then_raise", (PyCFunction)(void (*)(void))throw_then_raise, METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {PyModuleDef_HEAD_INIT, "cpyext_probe_ext", nullptr, 0, methods};

}  // namespace

PyMODINIT_FUNC PyInit_cpyext_probe_ext(void) { return PyModule_Create(&definition); }
"""

BUILD_SCRIPT = """
from setuptools import setup, Extension
setup(name="cpyext_probe_ext", script_args=["build_ext", "--inplace", "--build-temp", "temp"],
      ext_modules=[Extension("cpyext_probe_ext", ["cpyext_probe_ext.cpp"], extra_compile_args=["-std=c++17", "-O2"])])
"""

def build_probe():
    tag = sys.implementation.cache_tag + "-" + sysconfig.get_platform()
    folder = os.path.join(run.ROOT, "build", "bench-probe-" + tag)
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "cpyext_probe_ext.cpp")
    built = os.path.join(folder, "cpyext_probe_ext" + sysconfig.get_config_var("EXT_SUFFIX"))
    if not (os.path.exists(built) and cython_build.read(source) == PROBE_SOURCE.encode()):
        with open(source, "w") as stream:
            stream.write(PROBE_SOURCE)
        subprocess.run([sys.executable, "-c", BUILD_SCRIPT], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    sys.path.insert(0, folder)
    import cpyext_probe_ext
    return cpyext_probe_ext


def module_loops(plain, namespace):
    """The loops of the two long rows as the module would compile them: the plain
    contender's own functions made again with `namespace` as their globals, so
    that `os` is read from it at each use. FindSolverPaths would call the walk
    once per solver from C and turn an empty result into None there."""
    return {name: types.FunctionType(getattr(plain, name).__code__, namespace, name)
            for name in ("_find_solver_path", "find_first_file")}


def received(*args, **kwargs):
    return args, kwargs


class Receiver:
    def method(self, *args):
        return args, {}


def check_vector_calls(probe):
    """Prints what a callee receives from each vector call, with and without the offset flag."""
    print("Positional arguments received (the call passes 1):")
    for offset in (False, True):
        flag = "with PY_VECTORCALL_ARGUMENTS_OFFSET" if offset else "bare count"
        for name, result in (("PyObject_Vectorcall", probe.vectorcall(received, 1, offset)),
                             ("PyObject_VectorcallMethod", probe.vectorcall_method(Receiver(), "method", 1, offset)),
                             ("PyObject_VectorcallDict, no kwargs", probe.vectorcall_dict(received, 1, offset, None)),
                             ("PyObject_VectorcallDict, kwargs", probe.vectorcall_dict(received, 1, offset, {"k": 2}))):
            print("  %-36s %-38s -> %s" % (name, flag, result[0]))


def timings(probe, contenders, loops, listing, batch_seconds):
    """{group: {name: Timing}}: the crossings, and the two loop rows run each way."""
    settings = run.solver_settings()
    files = (listing, ".thf")
    namespace = {"_validSetup_": False}
    guarded = "try:\n    f(a)\nexcept OSError:\n    pass"

    def python_none():
        return None

    def python_refusal(text):
        raise OSError(text)

    def timing(statement, **names):
        return run.Timing(statement, batch_seconds, **names)

    groups = {
        "crossing": {
            "C function returning None": timing("f()", f=probe.none),
            "Python function returning None": timing("f()", f=python_none),
            "Python function called from C (vector)": timing("f(g)", f=probe.call, g=python_none),
            "Python function called from C (tuple)": timing("f(g)", f=probe.call_tuple, g=python_none),
            "C function reading a dict entry": timing("f(d, k)", f=probe.get_item, d=run.__dict__, k="ROOT"),
            "C function raising OSError (caught)": timing(guarded, f=probe.raise_oserror, a="Invalid setup!"),
            "C++ throw + catch, then OSError": timing(guarded, f=probe.throw_then_raise, a="Invalid setup!"),
            "Python function raising OSError": timing(guarded, f=python_refusal, a="Invalid setup!"),
        },
        "guard refusal (loadTarnel before setup)": {
            "module": timing(guarded, f=contenders["module"].loadTarnel, a="model.tarnel"),
            "C refusal, no C++ throw (guard alone)": timing(
                "try:\n    f(d, a)\nexcept OSError:\n    pass", f=probe.refuse_like_guard, d=namespace,
                a=contenders["plain"]._INVALID_SETUP),
        },
        "FindSolverPaths, 10,000 families": {
            "module": timing("f(a)", f=contenders["module"].FindSolverPaths, a=settings),
            "Python loop in module namespace, from C": timing(
                "f(g, a, 'DODIZ', 'WINDOWS SOLVER PATH'); f(g, a, 'NORVEX', 'SOLVER PATH')",
                f=probe.call, g=loops["_find_solver_path"], a=settings),
        },
        "find_first_file, 100,000 entries": {
            "module": timing("f(*a)", f=contenders["module"].find_first_file, a=files),
            "Python loop in module namespace, from C": timing("f(g, *a)", f=probe.call, g=loops["find_first_file"], a=files),
            "bare os.listdir": timing("f(a)", f=os.listdir, a=listing),
        },
    }
    if "cython" in contenders:
        groups["guard refusal (loadTarnel before setup)"]["Cython"] = timing(
            guarded, f=contenders["cython"].loadTarnel, a="model.tarnel")
        groups["FindSolverPaths, 10,000 families"]["Cython"] = timing(
            "f(a)", f=contenders["cython"].FindSolverPaths, a=settings)
        groups["find_first_file, 100,000 entries"]["Cython"] = timing(
            "f(*a)", f=contenders["cython"].find_first_file, a=files)
    return groups


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--batch-seconds", type=float, default=0.05)
    options = parser.parse_args()
    probe = build_probe()
    print(run.runtime_name())
    check_vector_calls(probe)
    contenders, notes = run.load_contenders()
    loops = module_loops(contenders["plain"], contenders["module"].__dict__)
    groups = timings(probe, contenders, loops, run.listing_directory(), options.batch_seconds)
    for group, medians in run.interleave(groups, options.rounds).items():
        print("%s (median of %d rounds):" % (group, options.rounds))
        for name, seconds in medians.items():
            print("  %-42s %s" % (name, run.duration(seconds)))
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
