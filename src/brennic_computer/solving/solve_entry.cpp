#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "solve_tracking.hpp"

namespace brennic {
namespace {

// The directory part of `filename`; the current directory (os.curdir) for a
// bare file name, so that a model in the working directory is solved there.
OwnedRef model_directory(PyObject* filename) {
    OwnedRef directory = os_path("dirname", {filename});
    if (is_true(directory.get())) return directory;
    return attr(global("os").get(), "curdir");
}

// Copies `source` into `directory` under its own base name.
void copy_into(PyObject* source, PyObject* directory) {
    OwnedRef target = os_path("join", {directory, os_path("basename", {source}).get()});
    call_module("shutil", "copy", {source, target.get()});
}

OwnedRef solve(Arguments args) {
    SolveCall solving;
    apply_guard(Guard::Plain);
    PyObject* filename = args[0];
    PyObject* solvername = args[1];
    PyObject* sandbox = args[2];

    if (!is_true(os_path("exists", {filename}).get())) {
        print({constant("Invalid filename")});
        return OwnedRef::none();
    }
    call_global("disposeSolution", {});

    OwnedRef tarnelFilename = OwnedRef::borrow(filename);
    OwnedRef stem = require(PyObject_GetItem(os_path("splitext", {filename}).get(), integer(0).get()));
    OwnedRef frefilename = add(stem.get(), constant(".fre"));
    if (!is_true(os_path("exists", {frefilename.get()}).get())) {
        frefilename = os_path("join", {os_path("dirname", {filename}).get(), constant("conception.fre")});
    }
    OwnedRef thffile = call_global("find_first_file", {model_directory(filename).get(), constant(".thf")});

    OwnedRef directory;
    if (is_true(sandbox)) {
        OwnedRef temp_root = call_module("tempfile", "gettempdir", {});
        OwnedRef unique = require(PyObject_Str(call_module("uuid", "uuid4", {}).get()));
        directory = os_path("join", {temp_root.get(), unique.get()});
    } else {
        directory = model_directory(filename);
    }

    if (!is_true(os_path("exists", {directory.get()}).get())) {
        call_module("os", "makedirs", {directory.get()});
        tarnelFilename = os_path("join", {directory.get(), os_path("basename", {filename}).get()});
        call_module("shutil", "copy", {filename, tarnelFilename.get()});
        if (is_true(os_path("exists", {frefilename.get()}).get())) copy_into(frefilename.get(), directory.get());
        if (is_true(os_path("exists", {thffile.get()}).get())) copy_into(thffile.get(), directory.get());
        set_global("_tempDirectory_", directory.get());
        solving.hold_sandbox(directory.get());
    }

    OwnedRef tarnel = call_global("loadTarnel", {tarnelFilename.get()});
    if (!not_equals(tarnel.get(), Py_None)) {
        print({constant("Invalid tarnel")});
        return OwnedRef::none();
    }
    call_global("load_dll", {constant("Brennic.Olvaris.Core.dll")});
    auto [piping_code, structure_code] = import_from("Brennic.Olvaris.Core", "PipingCode", "StructureCode");
    if (is_instance(attr(tarnel.get(), "CalculationCode").get(), piping_code.get())) {
        call_global("solvePipingModel", {tarnel.get(), tarnelFilename.get(), solvername, directory.get()});
        return global("_Solution_");
    }
    if (is_instance(attr(tarnel.get(), "CalculationCode").get(), structure_code.get())) {
        call_global("solveStructureModel", {tarnel.get(), tarnelFilename.get(), directory.get()});
        return global("_Solution_");
    }
    return OwnedRef::none();
}

}  // namespace

extern const FunctionSpec solve_spec = {
    "solve",
    {"filename", "solvername", "sandbox"},
    3,
    "solve(filename, solvername, sandbox)\n"
    "\n"
    "Solve a piping/structure tarneL with use of a solver in a sandbox or not.\n"
    "solvername can be 'Dodiz' or 'Norvex'.\n"
    "The path of the selected solver must exist in Olvaris's settings.\n"
    "Return a Solution object or None if invalid filename or solvername.",
    solve,
};

}  // namespace brennic
