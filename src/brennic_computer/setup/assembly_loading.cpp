#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Loads one component file by name: the extensions directory first, then
// the installation directory, once per process. `loader` does the loading
// of the resolved path (the bridge for assemblies, ctypes for libraries).
template <typename Loader>
OwnedRef load_component(PyObject* dllname, Loader loader) {
    apply_guard(Guard::Plain);
    OwnedRef loaded = global("_dlls_");
    if (require_status(PySequence_Contains(loaded.get(), dllname)) == 1) return OwnedRef::none();

    const char* const places[] = {"_dllPath_", "_exePath_"};
    bool found = false;
    for (const char* place : places) {
        OwnedRef path = os_path("join", {global(place).get(), dllname});
        if (is_true(os_path("exists", {path.get()}).get())) {
            loader(path.get());
            call_method(global("_dlls_").get(), "append", {dllname});
            found = true;
            break;
        }
    }
    if (!found) {
        raise_text(PyExc_FileNotFoundError, {str("DLL '").get(), dllname, str("' not found.").get()});
    }
    print({join_text({dllname, str(" loaded").get()}).get()});
    return OwnedRef::none();
}

OwnedRef load_dll(Arguments args) {
    return load_component(args[0], [](PyObject* path) { call_module("clr", "AddReference", {path}); });
}

OwnedRef load_dll_c(Arguments args) {
    return load_component(args[0], [](PyObject* path) { call_module("ctypes", "CDLL", {path}); });
}

}  // namespace

extern const FunctionSpec load_dll_spec = {
    "load_dll",
    {"dllname"},
    1,
    "load_dll(dllname)\n"
    "\n"
    "Load a .NET DLL from assembly name.",
    load_dll,
};

extern const FunctionSpec load_dll_c_spec = {
    "load_dll_c",
    {"dllname"},
    1,
    "load_dll_c(dllname)\n"
    "\n"
    "Load a C++ DLL from name.\n"
    "For internal use only.",
    load_dll_c,
};

}  // namespace brennic
