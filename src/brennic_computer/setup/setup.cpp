/*
 * Prepares the module for solving: sets the host culture, checks the installation directory and
 * both settings files, records the installation and extension directories, parses both JSON files
 * and stores the solver and data/project paths as module globals. When the Extensions directory
 * exists it loads the SDK and core assemblies, creates the application and command controller,
 * links them and marks setup valid. The return value is _validSetup_, which stays False unless
 * Extensions exists. _dllPath_ must be set before any load_dll call, since load_dll looks there
 * first.
 */
#include "../functions.hpp"
#include "../host_helpers.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// "The directory '<path>' does not exist."
[[noreturn]] void raise_missing(PyObject* path) {
    raise_text(PyExc_FileNotFoundError, {INTERNED("The directory '"), path, INTERNED("' does not exist.")});
}

// `with open(path, "r", encoding="utf-8") as f: <local> = json.load(f)`,
// then the local read: the file is closed whatever the parse did.
OwnedRef read_settings(PyObject* path, const char* local) {
    OwnedRef open = global(INTERNED("open"));
    OwnedRef file = call_with_keywords(open.get(), {path, INTERNED("r")}, {{INTERNED("encoding"), INTERNED("utf-8")}});
    OwnedRef parsed;
    const bool completed = with_statement(
        file.get(), [&](PyObject* f) { parsed = call_module(INTERNED("json"), INTERNED("load"), f); });
    if (!completed) {
        // The file's __exit__ swallowed the parse error: the local was never assigned.
        PyErr_Format(PyExc_UnboundLocalError, "local variable '%s' referenced before assignment", local);
        throw PyErrorSet();
    }
    return parsed;
}

// `first, second = pair` into two module globals (assigned after both items are drawn).
void unpack_into(PyObject* pair, Text first, Text second) {
    // A result of the wrong length raises here, leaving both globals as they were.
    auto [a, b] = unpack_pair(pair);
    set_global(first, a.get());
    set_global(second, b.get());
}

// `if not os.path.exists(<global>): raise ...`, the global read for the test and again for the message.
void require_settings_file(Text path_global) {
    if (is_true(os_path(INTERNED("exists"), global(path_global).get()).get())) return;
    raise_missing(global(path_global).get());
}

}  // namespace

OwnedRef published::setup_brennic_computer(Arguments args) {
    PyObject* installation = args[0];

    // mscorlib is referenced first so that the System.Globalization and System.Threading imports
    // can resolve.
    call_module(INTERNED("clr"), INTERNED("AddReference"), INTERNED("mscorlib"));
    OwnedRef culture_info = import_from(INTERNED("System.Globalization"), INTERNED("CultureInfo"));
    OwnedRef thread = import_from(INTERNED("System.Threading"), INTERNED("Thread"));
    set_global(INTERNED("_CultureInfo_"), call(culture_info.get(), INTERNED("en-US")).get());
    apply_module_culture(thread.get());

    // The installation is checked before the settings files, so a missing installation is the
    // error reported first.
    if (!is_true(os_path(INTERNED("exists"), installation).get())) raise_missing(installation);
    // _settingsPath_ and _dataSourcesPath_ are read here but never assigned by setup, so they must
    // already hold paths.
    require_settings_file(INTERNED("_settingsPath_"));
    require_settings_file(INTERNED("_dataSourcesPath_"));

    set_global(INTERNED("_exePath_"), installation);
    // Example: installation "C:\Brennic" gives _dllPath_ "C:\Brennic\Extensions", the first place
    // load_dll searches.
    set_global(INTERNED("_dllPath_"), os_path(INTERNED("join"), installation, INTERNED("Extensions")).get());

    OwnedRef settings = read_settings(global(INTERNED("_settingsPath_")).get(), "settings");
    // FindSolverPaths is called through its module global, so whatever is bound to that name does
    // the lookup.
    unpack_into(call_global(INTERNED("FindSolverPaths"), settings.get()).get(), INTERNED("_Dodiz_"),
                INTERNED("_Norvex_"));
    OwnedRef data_sources = read_settings(global(INTERNED("_dataSourcesPath_")).get(), "dataSources");
    unpack_into(call_global(INTERNED("FindDataProjectPaths"), data_sources.get()).get(), INTERNED("_dataPath_"),
                INTERNED("_projectPath_"));

    // False is stored first; without Extensions the paths are still read but no assembly is
    // loaded.
    set_global(INTERNED("_validSetup_"), Py_False);
    if (is_true(os_path(INTERNED("exists"), global(INTERNED("_dllPath_")).get()).get())) {
        set_global(INTERNED("_validSetup_"), Py_True);
        // The assembly is referenced before import_from, so the Brennic.SDK namespace can resolve.
        call_global(INTERNED("load_dll"), INTERNED("Brennic.SDK.dll"));
        OwnedRef application = import_from(INTERNED("Brennic.SDK"), INTERNED("BrennicApplication"));
        set_global(INTERNED("_Application_"), call(application.get()).get());
        call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
        OwnedRef controller = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("CommandController"));
        set_global(INTERNED("_commandController_"), call(controller.get()).get());
        OwnedRef command_controller = global(INTERNED("_commandController_"));
        OwnedRef set_application = attr(command_controller.get(), INTERNED("SetApplication"));
        call(set_application.get(), global(INTERNED("_Application_")).get());
        // These two flags are set only here; a setup without Extensions leaves them as they were.
        set_global(INTERNED("_validOlvaris_"), Py_True);
        set_global(INTERNED("_validKestrand_"), Py_True);
    }
    return global(INTERNED("_validSetup_"));
}

}  // namespace brennic
