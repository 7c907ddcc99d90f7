// Entry point, module definition and start-up of brennic_core.
//
// Multi-phase initialisation: the create step makes (or hands back) the one
// module object of this process, the exec step runs the module body once.
// All state lives in the module's namespace; only the interpreter id and the
// module object itself are kept process-wide.
#include "functions.hpp"
#include "module_state.hpp"
#include "python_ops.hpp"

#include <cstdio>
#include <cstdlib>

namespace brennic {
namespace {

constexpr long kNoInterpreter = -1;
long long recorded_interpreter = kNoInterpreter;

long long current_interpreter_id() {
#if defined(PYPY_VERSION)
    // PyPy runs a single interpreter per process.
    return 0;
#else
    PyThreadState* state = PyThreadState_Get();
    int64_t id = PyInterpreterState_GetID(state->interp);
    if (id == -1) throw PyErrorSet();
    return static_cast<long long>(id);
#endif
}

// Copies spec.<from> to the module namespace as <to>; a missing attribute is
// skipped, and so is None where `allow_none` is false.
void copy_spec_attribute(PyObject* spec, PyObject* dict, const char* from, const char* to,
                         bool allow_none) {
    PyObject* value = PyObject_GetAttrString(spec, from);
    if (value == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrorSet();
        PyErr_Clear();
        return;
    }
    OwnedRef owned = OwnedRef::steal(value);
    if (!allow_none && value == Py_None) return;
    require_status(PyDict_SetItemString(dict, to, value));
}

PyObject* create_module(PyObject* spec, PyModuleDef* /*def*/) {
    return at_boundary<PyObject*>(nullptr, [&]() -> PyObject* {
        const long long id = current_interpreter_id();
        if (recorded_interpreter == kNoInterpreter) {
            recorded_interpreter = id;
        } else if (recorded_interpreter != id) {
            raise(PyExc_ImportError,
                  "Interpreter change detected - this module can only be loaded into one interpreter per process.");
        }
        if (PyObject* existing = module_object()) {
            Py_INCREF(existing);
            return existing;
        }
        OwnedRef name = require(PyObject_GetAttrString(spec, "name"));
        OwnedRef module = require(PyModule_NewObject(name.get()));
        PyObject* dict = PyModule_GetDict(module.get());
        if (dict == nullptr) throw PyErrorSet();
        // No module docstring (some runtimes leave the entry out of a new module).
        require_status(PyDict_SetItemString(dict, "__doc__", Py_None));
        copy_spec_attribute(spec, dict, "loader", "__loader__", true);
        copy_spec_attribute(spec, dict, "origin", "__file__", true);
        copy_spec_attribute(spec, dict, "parent", "__package__", true);
        copy_spec_attribute(spec, dict, "submodule_search_locations", "__path__", false);
        return module.release();
    });
}

void warn_on_version_mismatch() {
    // The runtime's version string starts with "major.minor".
    const char* version = Py_GetVersion();
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    long minor = -1;
    if (end != nullptr && *end == '.') minor = std::strtol(end + 1, nullptr, 10);
    if (major == PY_MAJOR_VERSION && minor == PY_MINOR_VERSION) return;
    char message[200];
    std::snprintf(message, sizeof message,
                  "compile time Python version %d.%d of module '%.100s' %s runtime version %ld.%ld",
                  PY_MAJOR_VERSION, PY_MINOR_VERSION, kQualifiedName, "does not match", major, minor);
    require_status(PyErr_WarnEx(nullptr, message, 1));
}

// `class BrennicModule(Enum): All = -1; Olvaris = 0; Kestrand = 1`
OwnedRef define_brennic_module_enum() {
    OwnedRef enum_base = global(INTERNED("Enum"));
    OwnedRef bases = tuple({enum_base.get()});
    OwnedRef metaclass = OwnedRef::borrow(reinterpret_cast<PyObject*>(Py_TYPE(enum_base.get())));
    PyObject* name = INTERNED("BrennicModule");
    OwnedRef body = call_method(metaclass.get(), INTERNED("__prepare__"), name, bases.get());
    require_status(PyObject_SetItem(body.get(), INTERNED("__module__"), INTERNED("brennic_computer.brennic_core")));
    require_status(PyObject_SetItem(body.get(), INTERNED("__qualname__"), name));
    const std::pair<Text, long> members[] = {
        {INTERNED("All"), -1}, {INTERNED("Olvaris"), 0}, {INTERNED("Kestrand"), 1}};
    for (const auto& member : members) {
        OwnedRef value = integer(member.second);
        require_status(PyObject_SetItem(body.get(), member.first, value.get()));
    }
    return call(metaclass.get(), name, bases.get(), body.get());
}

void run_module_body(PyObject* module) {
    // Statements at module level: the namespace is both globals and locals.
    PyObject* body_namespace = module_namespace();
    // from enum import Enum
    OwnedRef enum_module = import_name(INTERNED("enum"), tuple({INTERNED("Enum")}).get(), body_namespace);
    set_global(INTERNED("Enum"), import_from_module(enum_module.get(), INTERNED("Enum")).get());
    // import os, clr, ctypes, pythoncom, json, threading, shutil, tempfile, uuid
    const Text imports[] = {INTERNED("os"),        INTERNED("clr"),    INTERNED("ctypes"),
                            INTERNED("pythoncom"), INTERNED("json"),   INTERNED("threading"),
                            INTERNED("shutil"),    INTERNED("tempfile"), INTERNED("uuid")};
    for (Text name : imports) set_global(name, import_name(name, Py_None, body_namespace).get());
    set_global(INTERNED("BrennicModule"), define_brennic_module_enum().get());

    set_global(INTERNED("_validSetup_"), Py_False);
    set_global(INTERNED("_validOlvaris_"), Py_False);
    set_global(INTERNED("_validKestrand_"), Py_False);
    set_global(INTERNED("_settingsPath_"), INTERNED("C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings"));
    set_global(INTERNED("_dataSourcesPath_"),
               INTERNED("C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings"));
    const Text none_globals_before_list[] = {INTERNED("_CultureInfo_"), INTERNED("_exePath_"),
                                             INTERNED("_dllPath_"), INTERNED("_Dodiz_"), INTERNED("_Norvex_")};
    for (Text name : none_globals_before_list) set_global(name, Py_None);
    set_global(INTERNED("_dlls_"), require(PyList_New(0)).get());
    const Text none_globals_after_list[] = {INTERNED("_Solution_"),    INTERNED("_dataPath_"),
                                            INTERNED("_projectPath_"), INTERNED("_Application_"),
                                            INTERNED("_commandController_"), INTERNED("_tempDirectory_")};
    for (Text name : none_globals_after_list) set_global(name, Py_None);

    publish_functions(module);
}

int exec_module(PyObject* module) {
    if (PyObject* existing = module_object()) {
        if (existing == module) return 0;
        PyErr_SetString(PyExc_RuntimeError,
                        "Module 'brennic_core' has already been imported. Re-initialisation is not "
                        "supported.");
        return -1;
    }
    bool entered_in_sys_modules = false;
    const bool done = at_boundary(false, [&] {
        hold_module(module);
        PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
        if (builtins == nullptr) throw PyErrorSet();
        require_status(PyObject_SetAttrString(module, "__builtins__", builtins));
        warn_on_version_mismatch();
        // The module's string constants and internal objects.
        make_interned_texts();
        interpreter_exit::watch();

        PyObject* modules = PyImport_GetModuleDict();  // borrowed
        PyObject* present = PyDict_GetItemString(modules, kQualifiedName);
        if (present == nullptr) {
            if (PyErr_Occurred()) throw PyErrorSet();
            require_status(PyDict_SetItemString(modules, kQualifiedName, module));
            entered_in_sys_modules = true;
        }
        run_module_body(module);
        return true;
    }, PyExc_ImportError, "init brennic_computer.brennic_core");
    if (done) return 0;
    if (entered_in_sys_modules) {
        // Keep the pending error while the half-made entry is taken out again.
        PendingError error;
        PyObject* modules = PyImport_GetModuleDict();
        if (PyDict_GetItemString(modules, kQualifiedName) == module) {
            if (PyDict_DelItemString(modules, kQualifiedName) < 0) PyErr_Clear();
        }
        error.restore();
    }
    drop_module();
    return -1;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(&create_module)},
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "brennic_core",  // m_name
    nullptr,         // m_doc
    0,               // m_size: all state lives in the module namespace
    nullptr,         // m_methods: the functions are made by the module body
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace brennic

PyMODINIT_FUNC PyInit_brennic_core(void) { return PyModuleDef_Init(&brennic::module_definition); }
