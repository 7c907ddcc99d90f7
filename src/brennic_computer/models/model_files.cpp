#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef loadTarnel(Arguments args) {
    apply_guard(Guard::Plain);
    PyObject* tarnel_filename = args[0];
    if (!is_true(os_path("exists", {tarnel_filename}).get())) return OwnedRef::none();

    call_global("load_dll", {str("Brennic.SDK.dll").get()});
    call_global("load_dll", {str("Brennic.Helper.dll").get()});
    call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
    OwnedRef model_type = import_from("Brennic.Olvaris.Core", "Model");
    OwnedRef model = call(model_type.get(), {});

    // A file the host cannot read gives no model rather than an error.
    const bool rejected = caught_exception([&] { call_method(model.get(), "LoadFromFile", {tarnel_filename}); });
    if (rejected) return OwnedRef::none();
    return model;
}

OwnedRef saveTarnel(Arguments args) {
    apply_guard(Guard::Plain);
    PyObject* tarnel = args[0];
    PyObject* tarnel_filename = args[1];
    if (equals(tarnel, Py_None)) return OwnedRef::none();

    call_method(tarnel, "SaveToFile", {tarnel_filename});
    call_global("writeFreFile", {tarnel, tarnel_filename});
    return OwnedRef::none();
}

OwnedRef getTarnel(Arguments args) {
    apply_guard(Guard::Plain);
    return call_global("find_first_file", {args[0], str(".tarnel").get()});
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
