/*
 * Solves one model file: it disposes the previous solution, chooses a working directory,
 * optionally copies the model and its companion files into a fresh sandbox, loads the model and
 * hands it to the piping or structure solver according to its CalculationCode type. The SolveCall
 * guard refuses a solve while another thread is solving and records any sandbox so that an
 * abandoned run can remove it. The result is the _Solution_ global, or None for a missing file, an
 * unloadable model or a code of neither type.
 */
#include "../functions.hpp"
#include "../path_rules.hpp"
#include "../python_ops.hpp"
#include "solve_tracking.hpp"

namespace brennic {
namespace {

// The directory part of `filename`; the current directory (os.curdir) for a
// bare file name, so that a model in the working directory is solved there.
OwnedRef model_directory(PyObject* filename) {
    // Example: "model.xyz" has dirname "" and yields os.curdir; "C:\m\model.xyz" yields "C:\m".
    OwnedRef directory = os_path(INTERNED("dirname"), filename);
    if (is_true(directory.get())) return directory;
    return attr(global(INTERNED("os")).get(), INTERNED("curdir"));
}

// Copies `source` into `directory` under its own base name.
void copy_into(PyObject* source, PyObject* directory) {
    OwnedRef target = os_path(INTERNED("join"), directory, os_path(INTERNED("basename"), source).get());
    call_module(INTERNED("shutil"), INTERNED("copy"), source, target.get());
}

}  // namespace

OwnedRef published::solve(Arguments args) {
    SolveCall solving;
    PyObject* filename = args[0];
    PyObject* solvername = args[1];
    PyObject* sandbox = args[2];

    if (!is_true(os_path(INTERNED("exists"), filename).get())) {
        print(INTERNED("Invalid filename"));
        return OwnedRef::none();
    }
    // Runs before any new directory is made, so the previous sandbox in _tempDirectory_ is deleted
    // first.
    call_global(INTERNED("disposeSolution"));

    OwnedRef tarnelFilename = OwnedRef::borrow(filename);
    OwnedRef frefilename = fre_file_in(os_path(INTERNED("dirname"), filename).get(), filename);
    OwnedRef thffile = call_global(INTERNED("find_first_file"), model_directory(filename).get(), INTERNED(".thf"));

    // Without a sandbox the model's own directory is used and the files are solved in place.
    OwnedRef directory = is_true(sandbox) ? new_sandbox_path() : model_directory(filename);

    // The model's own directory always exists, since the file was found above, so copying in
    // practice happens only for a new sandbox.
    if (!is_true(os_path(INTERNED("exists"), directory.get()).get())) {
        call_module(INTERNED("os"), INTERNED("makedirs"), directory.get());
        // tarnelFilename now names the copy, so the model is loaded and solved from the sandbox.
        tarnelFilename = os_path(INTERNED("join"), directory.get(), os_path(INTERNED("basename"), filename).get());
        call_module(INTERNED("shutil"), INTERNED("copy"), filename, tarnelFilename.get());
        if (is_true(os_path(INTERNED("exists"), frefilename.get()).get())) copy_into(frefilename.get(), directory.get());
        if (is_true(os_path(INTERNED("exists"), thffile.get()).get())) copy_into(thffile.get(), directory.get());
        set_global(INTERNED("_tempDirectory_"), directory.get());
        // Recording the sandbox lets a run abandoned by its caller take it over for later removal.
        solving.hold_sandbox(directory.get());
    }

    OwnedRef tarnel = call_global(INTERNED("loadTarnel"), tarnelFilename.get());
    // True when the loaded model equals None.
    if (!not_equals(tarnel.get(), Py_None)) {
        print(INTERNED("Invalid tarnel"));
        return OwnedRef::none();
    }
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    auto [piping_code, structure_code] =
        import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("PipingCode"), INTERNED("StructureCode"));
    // A model whose code is neither type falls through and returns None without solving.
    if (is_instance(attr(tarnel.get(), INTERNED("CalculationCode")).get(), piping_code.get())) {
        call_global(INTERNED("solvePipingModel"), tarnel.get(), tarnelFilename.get(), solvername, directory.get());
        return global(INTERNED("_Solution_"));
    }
    if (is_instance(attr(tarnel.get(), INTERNED("CalculationCode")).get(), structure_code.get())) {
        call_global(INTERNED("solveStructureModel"), tarnel.get(), tarnelFilename.get(), directory.get());
        return global(INTERNED("_Solution_"));
    }
    return OwnedRef::none();
}

}  // namespace brennic
