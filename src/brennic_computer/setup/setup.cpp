#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// "The directory '<path>' does not exist."
[[noreturn]] void raise_missing(PyObject* path) {
    raise_text(PyExc_FileNotFoundError, {str("The directory '").get(), path, str("' does not exist.").get()});
}

// open(path, "r", encoding="utf-8") and json.load, the file closed whatever happens.
OwnedRef read_settings(PyObject* path) {
    OwnedRef open = global("open");
    OwnedRef options = require(PyDict_New());
    require_status(PyDict_SetItemString(options.get(), "encoding", str("utf-8").get()));
    OwnedRef file = call_kw(open.get(), {path, str("r").get()}, options.get());
    OwnedRef parsed;
    try {
        parsed = call_module("json", "load", {file.get()});
    } catch (const PyErrorSet&) {
        // Close the file, then raise the parsing error (a failing close raises its own).
        PendingError parse_error;
        call_method(file.get(), "close", {});
        parse_error.restore();
        throw;
    }
    call_method(file.get(), "close", {});
    return parsed;
}

// Unpacks a two-element result into two module globals, as `a, b = value`.
void unpack_into(PyObject* pair, const char* first, const char* second) {
    OwnedRef items = require(PySequence_Fast(pair, "cannot unpack non-iterable object"));
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(items.get());
    if (size != 2) {
        if (size < 2) {
            PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)", size);
        } else {
            PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
        }
        throw PyErrorSet();
    }
    OwnedRef a = OwnedRef::borrow(PySequence_Fast_GET_ITEM(items.get(), 0));
    OwnedRef b = OwnedRef::borrow(PySequence_Fast_GET_ITEM(items.get(), 1));
    set_global(first, a.get());
    set_global(second, b.get());
}

OwnedRef setup_brennic_computer(Arguments args) {
    PyObject* installation = args[0];

    call_module("clr", "AddReference", {str("mscorlib").get()});
    OwnedRef culture_info = import_from("System.Globalization", "CultureInfo");
    OwnedRef thread = import_from("System.Threading", "Thread");
    set_global("_CultureInfo_", call(culture_info.get(), {str("en-US").get()}).get());
    apply_module_culture(thread.get());

    if (!is_true(os_path("exists", {installation}).get())) raise_missing(installation);
    OwnedRef settings_path = global("_settingsPath_");
    if (!is_true(os_path("exists", {settings_path.get()}).get())) raise_missing(settings_path.get());
    OwnedRef data_sources_path = global("_dataSourcesPath_");
    if (!is_true(os_path("exists", {data_sources_path.get()}).get())) raise_missing(data_sources_path.get());

    set_global("_exePath_", installation);
    set_global("_dllPath_", os_path("join", {installation, str("Extensions").get()}).get());

    OwnedRef settings = read_settings(global("_settingsPath_").get());
    unpack_into(call_global("FindSolverPaths", {settings.get()}).get(), "_Dodiz_", "_Norvex_");
    OwnedRef data_sources = read_settings(global("_dataSourcesPath_").get());
    unpack_into(call_global("FindDataProjectPaths", {data_sources.get()}).get(), "_dataPath_",
                "_projectPath_");

    set_global("_validSetup_", Py_False);
    if (is_true(os_path("exists", {global("_dllPath_").get()}).get())) {
        set_global("_validSetup_", Py_True);
        call_global("load_dll", {str("Brennic.SDK.dll").get()});
        OwnedRef application = import_from("Brennic.SDK", "BrennicApplication");
        set_global("_Application_", call(application.get(), {}).get());
        call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
        OwnedRef controller = import_from("Brennic.Olvaris.Core", "CommandController");
        set_global("_commandController_", call(controller.get(), {}).get());
        call_method(global("_commandController_").get(), "SetApplication", {global("_Application_").get()});
        set_global("_validOlvaris_", Py_True);
        set_global("_validKestrand_", Py_True);
    }
    return global("_validSetup_");
}

}  // namespace

extern const FunctionSpec setup_brennic_computer_spec = {
    "setup_brennic_computer",
    {"olvaris_installation_directory", "brennicModule"},
    2,
    "setup_brennic_computer(olvaris_installation_directory, brennicModule)\n"
    "\n"
    "Setup the Brennic Computer by defining its installation's directory and the module to use.\n"
    "Example : \n"
    "\n"
    "   import brennic_computer as cc\n"
    "   valid = cc.setup_brennic_computer(\"C:\\Program Files\\Brennic\\Olvaris 20XX.Y\", cc.BrennicModule.Olvaris)\n"
    "\n"
    "brennicModule can be:\n"
    "- cc.BrennicModule.All\n"
    "- cc.BrennicModule.Olvaris\n"
    "- cc.BrennicModule.Kestrand",
    setup_brennic_computer,
};

}  // namespace brennic
