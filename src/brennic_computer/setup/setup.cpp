#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// "The directory '<path>' does not exist."
[[noreturn]] void raise_missing(PyObject* path) {
    raise_text(PyExc_FileNotFoundError, {str("The directory '").get(), path, str("' does not exist.").get()});
}

// `with open(path, "r", encoding="utf-8") as f: <local> = json.load(f)`,
// then the local read: the file is closed whatever the parse did.
OwnedRef read_settings(PyObject* path, const char* local) {
    OwnedRef open = global("open");
    OwnedRef options = require(PyDict_New());
    require_status(PyDict_SetItemString(options.get(), "encoding", str("utf-8").get()));
    OwnedRef file = call_kw(open.get(), {path, str("r").get()}, options.get());
    OwnedRef parsed;
    const bool completed = with_statement(file.get(), [&](PyObject* f) { parsed = call_module("json", "load", {f}); });
    if (!completed) {
        // The file's __exit__ swallowed the parse error: the local was never assigned.
        PyErr_Format(PyExc_UnboundLocalError, "local variable '%s' referenced before assignment", local);
        throw PyErrorSet();
    }
    return parsed;
}

// `first, second = pair` into two module globals (assigned after both items are drawn).
void unpack_into(PyObject* pair, const char* first, const char* second) {
    auto [a, b] = unpack_pair(pair);
    set_global(first, a.get());
    set_global(second, b.get());
}

// `if not os.path.exists(<global>): raise ...`, the global read for the test and again for the message.
void require_settings_file(const char* path_global) {
    if (is_true(os_path("exists", {global(path_global).get()}).get())) return;
    raise_missing(global(path_global).get());
}

OwnedRef setup_brennic_computer(Arguments args) {
    PyObject* installation = args[0];

    call_module("clr", "AddReference", {str("mscorlib").get()});
    OwnedRef culture_info = import_from("System.Globalization", "CultureInfo");
    OwnedRef thread = import_from("System.Threading", "Thread");
    set_global("_CultureInfo_", call(culture_info.get(), {str("en-US").get()}).get());
    apply_module_culture(thread.get());

    if (!is_true(os_path("exists", {installation}).get())) raise_missing(installation);
    require_settings_file("_settingsPath_");
    require_settings_file("_dataSourcesPath_");

    set_global("_exePath_", installation);
    set_global("_dllPath_", os_path("join", {installation, str("Extensions").get()}).get());

    OwnedRef settings = read_settings(global("_settingsPath_").get(), "settings");
    unpack_into(call_global("FindSolverPaths", {settings.get()}).get(), "_Dodiz_", "_Norvex_");
    OwnedRef data_sources = read_settings(global("_dataSourcesPath_").get(), "dataSources");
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
