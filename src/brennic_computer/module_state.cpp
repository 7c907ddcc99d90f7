#include "module_state.hpp"

#include "python_ops.hpp"

namespace brennic {

namespace {
PyObject* held_module = nullptr;  // owned reference while held

constexpr const char* kGuardMessage =
    "Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' and set "
    "up with Olvaris installation directory.";
}  // namespace

PyObject* module_object() { return held_module; }

PyObject* module_namespace() {
    if (held_module == nullptr) {
        raise(PyExc_RuntimeError, "module 'brennic_core' is not initialised");
    }
    PyObject* dict = PyModule_GetDict(held_module);  // borrowed
    if (dict == nullptr) throw PyErrorSet();
    return dict;
}

void hold_module(PyObject* module) {
    Py_INCREF(module);
    PyObject* previous = held_module;
    held_module = module;
    Py_XDECREF(previous);
}

void drop_module() {
    PyObject* previous = held_module;
    held_module = nullptr;
    Py_XDECREF(previous);
}

void apply_guard(Guard variant) {
    bool passes = is_true(global("_validSetup_").get());
    if (passes && variant == Guard::Olvaris) passes = is_true(global("_validOlvaris_").get());
    if (passes && variant == Guard::Kestrand) passes = is_true(global("_validKestrand_").get());
    if (!passes) raise(PyExc_OSError, kGuardMessage);
}

OwnedRef host_application_kind(const char* kind) {
    call_global("load_dll", {constant("Brennic.SDK.dll")});
    OwnedRef host_kinds = import_from("Brennic.SDK", "BrennicModule");
    return attr(host_kinds.get(), kind);
}

void apply_module_culture(PyObject* thread_type) {
    // As in `Thread.CurrentThread.CurrentCulture = _CultureInfo_`: the value first, then the target.
    for (const char* property : {"CurrentCulture", "CurrentUICulture"}) {
        OwnedRef culture = global("_CultureInfo_");
        set_attr(attr(thread_type, "CurrentThread").get(), property, culture.get());
    }
}

}  // namespace brennic
