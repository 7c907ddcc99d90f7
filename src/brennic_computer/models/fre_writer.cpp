/*
 * Writes the FRE file for a model file. It initialises the Norvex library from the lib file under
 * `_dllPath_` and removes any FRE file the naming rule already picks. It then reads NORVEX and
 * OLVARIS settings from the application's settings controller and passes them to the model's
 * WriteFreFile, and nothing is written when that controller is None.
 */
#include "../functions.hpp"
#include "../path_rules.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef read_setting(PyObject* controller, Text category, Text name) {
    return call_method(controller, INTERNED("GetSettingValue"), category, name);
}

// int(value)
OwnedRef to_integer(PyObject* value) { return require(PyNumber_Long(value)); }

// int(value) == 1
PyObject* is_one(PyObject* value) {
    OwnedRef one = integer(1);
    // Compares as integers, so a setting of "1" or 1.0 counts as one, and a value that int()
    // cannot convert raises.
    return equals(to_integer(value).get(), one.get()) ? Py_True : Py_False;
}

}  // namespace

OwnedRef published::writeFreFile(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnel_filename = args[1];

    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    OwnedRef norvex_library = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("NorvexLibrary"));
    OwnedRef library_filename =
        os_path(INTERNED("join"), global(INTERNED("_dllPath_")).get(), INTERNED("Brennic.Norvex.lib"));
    // A missing lib file raises OSError before any older FRE file is touched.
    if (!is_true(os_path(INTERNED("exists"), library_filename.get()).get())) {
        raise(PyExc_OSError, INTERNED("Invalid setup! Brennic.Norvex.lib not found!"));
    }
    call_method(norvex_library.get(), INTERNED("Initialize"), library_filename.get());

    // The FRE file goes in the model file's own directory: the stem-named .fre file when present,
    // else conception.fre.
    OwnedRef fre_filename = fre_file_in(os_path(INTERNED("dirname"), tarnel_filename).get(), tarnel_filename);
    if (is_true(os_path(INTERNED("exists"), fre_filename.get()).get())) {
        // An older file that cannot be deleted is left to the host writer.
        caught_exception([&] { call_module(INTERNED("os"), INTERNED("remove"), fre_filename.get()); });
    }

    OwnedRef controller = call_method(global(INTERNED("_Application_")).get(), INTERNED("GetSettingsController"));
    // Returns None after any older FRE file was already removed, without writing a new one.
    if (equals(controller.get(), Py_None)) return OwnedRef::none();

    OwnedRef max_length =
        to_integer(read_setting(controller.get(), INTERNED("NORVEX"), INTERNED("MAX FIELD LENGTH")).get());
    OwnedRef rotation_units = read_setting(controller.get(), INTERNED("NORVEX"), INTERNED("ROTATION UNITS"));
    // Degrees maps to 1, Milliradians to 2, and any other text to 0.
    long rotation_option = 0;
    if (equals(rotation_units.get(), INTERNED("Degrees"))) {
        rotation_option = 1;
    } else if (equals(rotation_units.get(), INTERNED("Milliradians"))) {
        rotation_option = 2;
    }
    PyObject* inline_restraints =
        is_one(read_setting(controller.get(), INTERNED("NORVEX"), INTERNED("GENERATE RESTRAINTS INLINE")).get());
    PyObject* inline_dlcs =
        is_one(read_setting(controller.get(), INTERNED("NORVEX"), INTERNED("GENERATE DLCS INLINE")).get());
    PyObject* inline_indi =
        is_one(read_setting(controller.get(), INTERNED("NORVEX"), INTERNED("GENERATE INDI INLINE")).get());
    PyObject* write_imperial =
        is_one(read_setting(controller.get(), INTERNED("OLVARIS"), INTERNED("USE IMPERIAL NOTATION")).get());

    OwnedRef rotation = integer(rotation_option);
    // The settings go in by position: file, max length, rotation, imperial notation, then the
    // restraints, DLCs and INDI inline flags, with the other slots False or None.
    call_method(tarnel, INTERNED("WriteFreFile"), fre_filename.get(), Py_None, max_length.get(), rotation.get(),
                Py_False, write_imperial, inline_restraints, inline_dlcs, inline_indi, Py_False, Py_None, Py_None);
    return OwnedRef::none();
}

}  // namespace brennic
