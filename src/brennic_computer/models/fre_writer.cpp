#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// The model's .fre file: "<stem>.fre" beside the tarnel file when it exists,
// else "conception.fre" in the same directory.
OwnedRef fre_file_path(PyObject* tarnel_filename) {
    OwnedRef directory = os_path("dirname", {tarnel_filename});
    OwnedRef base_name = os_path("basename", {tarnel_filename});
    OwnedRef split = os_path("splitext", {base_name.get()});
    OwnedRef study_name = require(PyObject_GetItem(split.get(), integer(0).get()));
    OwnedRef candidate = os_path("join", {directory.get(), add(study_name.get(), str(".fre").get()).get()});
    if (!is_true(os_path("exists", {candidate.get()}).get())) {
        return os_path("join", {directory.get(), str("conception.fre").get()});
    }
    return candidate;
}

OwnedRef read_setting(PyObject* controller, const char* category, const char* name) {
    return call_method(controller, "GetSettingValue", {str(category).get(), str(name).get()});
}

// int(value)
OwnedRef to_integer(PyObject* value) { return require(PyNumber_Long(value)); }

// int(value) == 1
OwnedRef is_one(PyObject* value) {
    return boolean(equals(to_integer(value).get(), integer(1).get()));
}

OwnedRef writeFreFile(Arguments args) {
    apply_guard(Guard::Plain);
    PyObject* tarnel = args[0];
    PyObject* tarnel_filename = args[1];

    call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
    OwnedRef norvex_library = import_from("Brennic.Olvaris.Core", "NorvexLibrary");
    OwnedRef library_filename = os_path("join", {global("_dllPath_").get(), str("Brennic.Norvex.lib").get()});
    if (!is_true(os_path("exists", {library_filename.get()}).get())) {
        raise(PyExc_OSError, "Invalid setup! Brennic.Norvex.lib not found!");
    }
    call_method(norvex_library.get(), "Initialize", {library_filename.get()});

    OwnedRef fre_filename = fre_file_path(tarnel_filename);
    if (is_true(os_path("exists", {fre_filename.get()}).get())) {
        // An older file that cannot be deleted is left to the host writer.
        caught_exception([&] { call_module("os", "remove", {fre_filename.get()}); });
    }

    OwnedRef controller = call_method(global("_Application_").get(), "GetSettingsController", {});
    if (equals(controller.get(), Py_None)) return OwnedRef::none();

    OwnedRef max_length = to_integer(read_setting(controller.get(), "NORVEX", "MAX FIELD LENGTH").get());
    OwnedRef rotation_units = read_setting(controller.get(), "NORVEX", "ROTATION UNITS");
    long rotation_option = 0;
    if (equals(rotation_units.get(), str("Degrees").get())) {
        rotation_option = 1;
    } else if (equals(rotation_units.get(), str("Milliradians").get())) {
        rotation_option = 2;
    }
    OwnedRef inline_restraints = is_one(read_setting(controller.get(), "NORVEX", "GENERATE RESTRAINTS INLINE").get());
    OwnedRef inline_dlcs = is_one(read_setting(controller.get(), "NORVEX", "GENERATE DLCS INLINE").get());
    OwnedRef inline_indi = is_one(read_setting(controller.get(), "NORVEX", "GENERATE INDI INLINE").get());
    OwnedRef write_imperial = is_one(read_setting(controller.get(), "OLVARIS", "USE IMPERIAL NOTATION").get());

    call_method(tarnel, "WriteFreFile",
                {fre_filename.get(), Py_None, max_length.get(), integer(rotation_option).get(), Py_False,
                 write_imperial.get(), inline_restraints.get(), inline_dlcs.get(), inline_indi.get(), Py_False,
                 Py_None, Py_None});
    return OwnedRef::none();
}

}  // namespace

extern const FunctionSpec writeFreFile_spec = {
    "writeFreFile",
    {"tarnel", "tarnelFilename"},
    2,
    "writeFreFile(tarnel, tarnelFilename)\n"
    "\n"
    "Write the fre file corresponding to the tarnel in the directory with respect of the settings.",
    writeFreFile,
};

}  // namespace brennic
