#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "solve_tracking.hpp"

#include <initializer_list>

namespace brennic {
namespace {

// Checks that `tarnel` is a model whose calculation code is of the host
// type `code_type`, loading the core assembly that defines that type.
void check_model(PyObject* tarnel, const char* code_type, const char* wrong_kind_message) {
    if (equals(tarnel, Py_None)) raise(PyExc_OSError, "Invalid tarnel.");
    call_global("load_dll", {constant("Brennic.Olvaris.Core.dll")});
    OwnedRef expected = import_from("Brennic.Olvaris.Core", code_type);
    if (!is_instance(attr(tarnel, "CalculationCode").get(), expected.get())) {
        raise(PyExc_OSError, wrong_kind_message);
    }
}

void load_assemblies(std::initializer_list<const char*> names) {
    for (const char* name : names) call_global("load_dll", {constant(name)});
}

// Runs the module function `worker` on a daemon thread of its own and waits
// for it to end; its errors are reported by the thread's exception handler.
// When the wait ends by an error (Ctrl+C), the run goes on without a caller:
// it is abandoned (see solve_tracking.hpp) and the error reaches the caller.
void run_worker(const char* worker, PyObject* tarnel, PyObject* tarnelFilename, PyObject* directory) {
    OwnedRef thread_type = attr(global("threading").get(), "Thread");
    OwnedRef options = require(PyDict_New());
    require_status(PyDict_SetItemString(options.get(), "target", global(worker).get()));
    require_status(
        PyDict_SetItemString(options.get(), "args", tuple({tarnel, tarnelFilename, directory}).get()));
    OwnedRef sta_thread = call_kw(thread_type.get(), {}, options.get());
    call_method(sta_thread.get(), "setDaemon", {Py_True});
    DispatchedRun run(sta_thread.get());
    try {
        call_method(sta_thread.get(), "start", {});
        call_method(sta_thread.get(), "join", {});
    } catch (const PyErrorSet&) {
        PendingError error;
        error.normalize();
        while_handling(error, [&] { run.caller_left(); });
        error.restore();
        throw;
    }
}

OwnedRef solvePipingModel(Arguments args) {
    SolveCall solving;
    apply_guard(Guard::Olvaris);
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* solvername = args[2];
    PyObject* directory = args[3];

    check_model(tarnel, "PipingCode", "The tarnel is not a piping model.");
    set_global("_Solution_", Py_None);
    if (equals(solvername, constant("Dodiz"))) {
        if (equals(global("_Dodiz_").get(), Py_None)) return OwnedRef::none();
        load_assemblies({"Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Dodiz.Core.dll"});
        run_worker("_DodizSolve", tarnel, tarnelFilename, directory);
        return global("_Solution_");
    }
    if (equals(solvername, constant("Norvex"))) {
        if (equals(global("_Norvex_").get(), Py_None)) return OwnedRef::none();
        load_assemblies({"Brennic.SDK.dll", "Brennic.Norvex.Core.dll"});
        run_worker("_NorvexSolve", tarnel, tarnelFilename, directory);
        return global("_Solution_");
    }
    print({constant("Invalid solver name. use 'Dodiz' or 'Norvex'.")});
    return OwnedRef::none();
}

OwnedRef solveStructureModel(Arguments args) {
    SolveCall solving;
    apply_guard(Guard::Kestrand);
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    check_model(tarnel, "StructureCode", "The tarnel is not a structure model.");
    set_global("_Solution_", Py_None);
    if (equals(global("_Dodiz_").get(), Py_None)) return OwnedRef::none();
    load_assemblies({"Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Dodiz.Core.dll"});
    run_worker("_DodizSolve", tarnel, tarnelFilename, directory);
    return global("_Solution_");
}

}  // namespace

extern const FunctionSpec solvePipingModel_spec = {
    "solvePipingModel",
    {"tarnel", "tarnelFilename", "solvername", "directory"},
    4,
    "solvePipingModel(tarnel, tarnelFilename, solvername, directory)\n"
    "\n"
    "Solve a piping tarneL with use of a solver.\n"
    "solvername can be 'Dodiz' or 'Norvex'.\n"
    "The path of the selected solver must exist in Olvaris's settings.\n"
    "Return a Solution object.",
    solvePipingModel,
};

extern const FunctionSpec solveStructureModel_spec = {
    "solveStructureModel",
    {"tarnel", "tarnelFilename", "directory"},
    3,
    "solveStructureModel(tarnel, tarnelFilename, directory)\n"
    "\n"
    "Solve a structure tarneL with use of a Dodiz solver.\n"
    "The path of Dodiz solver must exist in Olvaris's settings.\n"
    "Return a Solution object.",
    solveStructureModel,
};

}  // namespace brennic
