#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef load_dll(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "load_dll");
}

OwnedRef load_dll_c(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "load_dll_c");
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
