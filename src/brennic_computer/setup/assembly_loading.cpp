#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Loads one component file by name: the extensions directory first, then
// the installation directory, once per process. `loader` does the loading
// of the resolved path (the bridge for assemblies, ctypes for libraries).
template <typename Loader>
OwnedRef load_component(PyObject* dllname, Loader loader) {
    if (contains(global(INTERNED("_dlls_")).get(), dllname)) return OwnedRef::none();

    bool found = false;
    for (Text place : {INTERNED("_dllPath_"), INTERNED("_exePath_")}) {
        OwnedRef path = os_path(INTERNED("join"), global(place).get(), dllname);
        if (is_true(os_path(INTERNED("exists"), path.get()).get())) {
            loader(path.get());
            call_method(global(INTERNED("_dlls_")).get(), INTERNED("append"), dllname);
            found = true;
            break;
        }
    }
    if (!found) raise_text(PyExc_FileNotFoundError, {INTERNED("DLL '"), dllname, INTERNED("' not found.")});
    print(join_text({dllname, INTERNED(" loaded")}).get());
    return OwnedRef::none();
}

}  // namespace

OwnedRef published::load_dll(Arguments args) {
    return load_component(args[0], [](PyObject* path) { call_module(INTERNED("clr"), INTERNED("AddReference"), path); });
}

OwnedRef published::load_dll_c(Arguments args) {
    return load_component(args[0], [](PyObject* path) { call_module(INTERNED("ctypes"), INTERNED("CDLL"), path); });
}

}  // namespace brennic
