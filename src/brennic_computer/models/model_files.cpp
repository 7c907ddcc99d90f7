#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef loadTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "loadTarnel");
}

OwnedRef saveTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "saveTarnel");
}

OwnedRef getTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "getTarnel");
}

}  // namespace

extern const FunctionSpec loadTarnel_spec = {
    "loadTarnel",
    {"tarnelFilename"},
    1,
    "loadTarnel(tarnelFilename)\n"
    "\n"
    "Load a tarneL based on its filename.\n"
    "Return the tarneL class if exists. None otherwise.",
    loadTarnel,
};

extern const FunctionSpec saveTarnel_spec = {
    "saveTarnel",
    {"tarnel", "tarnelFilename"},
    2,
    "saveTarnel(tarnel, tarnelFilename)\n"
    "\n"
    "Save the tarnel with its filename. It will also save a fre file with the same name.",
    saveTarnel,
};

extern const FunctionSpec getTarnel_spec = {
    "getTarnel",
    {"directory"},
    1,
    "getTarnel(directory)\n"
    "\n"
    "Return the first tarnel filename in the directory or empty string if doesn't exist.",
    getTarnel,
};

}  // namespace brennic
