/*
 * Holds the process's module object and namespace and resolves module globals by name, module
 * namespace first and builtins second. hold_module and drop_module swap the one owned module
 * reference. lookup_global fills a per-name cache keyed by the namespace dict's version tag when
 * that cache is compiled in. guard_passes_on_reading reads the setup flags and sets the OSError
 * the guard reports.
 */
#include "module_state.hpp"

#include "python_ops.hpp"

#include <cstdint>

namespace brennic {

namespace detail {
PyObject* held_dict = nullptr;
#if BRENNIC_GLOBAL_CACHE
CachedGlobal cached_globals[kInternedCount];
#endif
}  // namespace detail

using detail::held_dict;

namespace {
PyObject* held_module = nullptr;  // owned reference while held

#if BRENNIC_GLOBAL_CACHE
std::uint64_t version_of(PyObject* dict) { return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag; }
#endif

// 1 when the module global `flag` is true, 0 when false, -1 with an error set.
int flag_value(Text flag) noexcept {
    PyObject* value = lookup_global(flag);
    if (value == nullptr) return -1;
    // The two singletons skip PyObject_IsTrue, and any other value is tested for truth, which may
    // fail and give -1.
    int result = value == Py_True ? 1 : value == Py_False ? 0 : PyObject_IsTrue(value);
    Py_DECREF(value);
    return result;
}
}  // namespace

PyObject* module_object() { return held_module; }

PyObject* module_namespace() {
    if (held_dict == nullptr) raise(PyExc_RuntimeError, "module 'brennic_core' is not initialised");
    return held_dict;
}

void hold_module(PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    if (dict == nullptr) throw PyErrorSet();
    // The new module is referenced before the old one is released, so holding the same module
    // again never drops its last reference.
    Py_INCREF(module);
    PyObject* previous = held_module;
    held_module = module;
    held_dict = dict;
    Py_XDECREF(previous);
}

void drop_module() {
    PyObject* previous = held_module;
    // Both pointers are cleared before the decref, so code run while the module is deallocated
    // finds no module held.
    held_module = nullptr;
    held_dict = nullptr;
    Py_XDECREF(previous);
}

PyObject* lookup_global(Text name) noexcept {
    PyObject* names = held_dict;
    if (names == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "module 'brennic_core' is not initialised");
        return nullptr;
    }
    if (PyObject* cached = cached_global(name)) {
        Py_INCREF(cached);
        return cached;
    }
#if BRENNIC_GLOBAL_CACHE
    const std::uint64_t version = version_of(names);
#endif
    PyObject* found = PyDict_GetItemWithError(names, name);  // borrowed
    if (found != nullptr) {
#if BRENNIC_GLOBAL_CACHE
        // Not when the lookup itself ran code that changed the namespace.
        if (version_of(names) == version) detail::cached_globals[name.index] = {version, found};
#endif
        Py_INCREF(found);
        return found;
    }
    if (PyErr_Occurred()) return nullptr;
    PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
    if (builtins == nullptr) return nullptr;
    PyObject* value = PyObject_GetAttr(builtins, name);
    // Only a missing attribute becomes NameError, and other errors from builtins pass through
    // unchanged.
    if (value == nullptr && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.get());
    }
    return value;
}

bool guard_passes_on_reading(Guard variant) noexcept {
    int passes = flag_value(INTERNED("_validSetup_"));
    // A flag is read only when the one before it was true, and a -1 from any read stops further
    // reads with its error kept.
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
