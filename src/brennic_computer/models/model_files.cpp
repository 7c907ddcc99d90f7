/*
 * Loads, saves and locates model files. loadTarnel builds a Model from a file and returns None
 * when the file is missing or fails to load. saveTarnel saves a non-None model and then writes its
 * FRE file, and getTarnel finds the first .tarnel file through a module global.
 */
#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {

OwnedRef published::loadTarnel(Arguments args) {
    PyObject* tarnel_filename = args[0];
    if (!is_true(os_path(INTERNED("exists"), tarnel_filename).get())) return OwnedRef::none();

    call_global(INTERNED("load_dll"), INTERNED("Brennic.SDK.dll"));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Helper.dll"));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    OwnedRef model_type = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("Model"));
    OwnedRef model = call(model_type.get());

    // A file the host cannot read gives no model rather than an error.
    const bool rejected = caught_exception(
        [&] { call_method(model.get(), INTERNED("LoadFromFile"), tarnel_filename); });
    // A rejected file gives None, and the model object is dropped.
    if (rejected) return OwnedRef::none();
    return model;
}

OwnedRef published::saveTarnel(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnel_filename = args[1];
    if (equals(tarnel, Py_None)) return OwnedRef::none();

    call_method(tarnel, INTERNED("SaveToFile"), tarnel_filename);
    // The FRE file is written only after the model is saved, through the module global
    // writeFreFile.
    call_global(INTERNED("writeFreFile"), tarnel, tarnel_filename);
    return OwnedRef::none();
}

OwnedRef published::getTarnel(Arguments args) {
    return call_global(INTERNED("find_first_file"), args[0], INTERNED(".tarnel"));
}

}  // namespace brennic
