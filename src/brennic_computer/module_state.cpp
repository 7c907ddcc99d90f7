#include "module_state.hpp"

#include "python_ops.hpp"

namespace brennic {

namespace {
PyObject* held_module = nullptr;  // owned reference while held
PyObject* held_dict = nullptr;    // its namespace, borrowed from it

// 1 when the module global `flag` is true, 0 when false, -1 with an error set.
int flag_value(Text flag) noexcept {
    PyObject* value = lookup_global(flag);
    if (value == nullptr) return -1;
    int result = value == Py_True ? 1 : value == Py_False ? 0 : PyObject_IsTrue(value);
    Py_DECREF(value);
    return result;
}
}  // namespace

PyObject* module_object() { return held_module; }

PyObject* held_namespace() noexcept { return held_dict; }

PyObject* module_namespace() {
    if (held_dict == nullptr) raise(PyExc_RuntimeError, "module 'brennic_core' is not initialised");
    return held_dict;
}

void hold_module(PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    if (dict == nullptr) throw PyErrorSet();
    Py_INCREF(module);
    PyObject* previous = held_module;
    held_module = module;
    held_dict = dict;
    Py_XDECREF(previous);
}

void drop_module() {
    PyObject* previous = held_module;
    held_module = nullptr;
    held_dict = nullptr;
    Py_XDECREF(previous);
}

bool guard_passes(Guard variant) noexcept {
    int passes = flag_value(INTERNED("_validSetup_"));
    if (passes == 1 && variant == Guard::Olvaris) passes = flag_value(INTERNED("_validOlvaris_"));
    if (passes == 1 && variant == Guard::Kestrand) passes = flag_value(INTERNED("_validKestrand_"));
    if (passes == 0) {
        PyErr_SetObject(PyExc_OSError,
                        INTERNED("Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' "
                                 "and set up with Olvaris installation directory."));
    }
    return passes == 1;
}

}  // namespace brennic
