#include "../functions.hpp"
#include "../python_ops.hpp"
#include "solve_tracking.hpp"

#include <initializer_list>

namespace brennic {
namespace {

// Checks that `tarnel` is a model whose calculation code is of the host
// type `code_type`, loading the core assembly that defines that type.
void check_model(PyObject* tarnel, Text code_type, Text wrong_kind_message) {
    if (equals(tarnel, Py_None)) raise(PyExc_OSError, INTERNED("Invalid tarnel."));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    OwnedRef expected = import_from(INTERNED("Brennic.Olvaris.Core"), code_type);
    if (!is_instance(attr(tarnel, INTERNED("CalculationCode")).get(), expected.get())) {
        raise(PyExc_OSError, wrong_kind_message);
    }
}

void load_assemblies(std::initializer_list<Text> names) {
    for (Text name : names) call_global(INTERNED("load_dll"), name);
}

// Runs the module function `worker` on a daemon thread of its own and waits
// for it to end; its errors are reported by the thread's exception handler.
// When the wait ends by an error (Ctrl+C), the run goes on without a caller:
// it is abandoned (see solve_tracking.hpp) and the error reaches the caller.
void run_worker(Text worker, PyObject* tarnel, PyObject* tarnelFilename, PyObject* directory) {
    OwnedRef thread_type = attr(global(INTERNED("threading")).get(), INTERNED("Thread"));
    OwnedRef target = global(worker);
    OwnedRef worker_args = tuple({tarnel, tarnelFilename, directory});
    OwnedRef sta_thread = call_with_keywords(thread_type.get(), {},
                                             {{INTERNED("target"), target.get()}, {INTERNED("args"), worker_args.get()}});
    call_method(sta_thread.get(), INTERNED("setDaemon"), Py_True);
    DispatchedRun run(sta_thread.get());
    try {
        call_method(sta_thread.get(), INTERNED("start"));
        call_method(sta_thread.get(), INTERNED("join"));
    } catch (const PyErrorSet&) {
        PendingError error;
        error.normalize();
        while_handling(error, [&] { run.caller_left(); });
        error.restore();
        throw;
    }
}

}  // namespace

OwnedRef published::solvePipingModel(Arguments args) {
    SolveCall solving;
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* solvername = args[2];
    PyObject* directory = args[3];

    check_model(tarnel, INTERNED("PipingCode"), INTERNED("The tarnel is not a piping model."));
    set_global(INTERNED("_Solution_"), Py_None);
    if (equals(solvername, INTERNED("Dodiz"))) {
        if (equals(global(INTERNED("_Dodiz_")).get(), Py_None)) return OwnedRef::none();
        load_assemblies({INTERNED("Brennic.SDK.dll"), INTERNED("Brennic.Helper.dll"), INTERNED("Brennic.Dodiz.Core.dll")});
        run_worker(INTERNED("_DodizSolve"), tarnel, tarnelFilename, directory);
        return global(INTERNED("_Solution_"));
    }
    if (equals(solvername, INTERNED("Norvex"))) {
        if (equals(global(INTERNED("_Norvex_")).get(), Py_None)) return OwnedRef::none();
        load_assemblies({INTERNED("Brennic.SDK.dll"), INTERNED("Brennic.Norvex.Core.dll")});
        run_worker(INTERNED("_NorvexSolve"), tarnel, tarnelFilename, directory);
        return global(INTERNED("_Solution_"));
    }
    print(INTERNED("Invalid solver name. use 'Dodiz' or 'Norvex'."));
    return OwnedRef::none();
}

OwnedRef published::solveStructureModel(Arguments args) {
    SolveCall solving;
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    check_model(tarnel, INTERNED("StructureCode"), INTERNED("The tarnel is not a structure model."));
    set_global(INTERNED("_Solution_"), Py_None);
    if (equals(global(INTERNED("_Dodiz_")).get(), Py_None)) return OwnedRef::none();
    load_assemblies({INTERNED("Brennic.SDK.dll"), INTERNED("Brennic.Helper.dll"), INTERNED("Brennic.Dodiz.Core.dll")});
    run_worker(INTERNED("_DodizSolve"), tarnel, tarnelFilename, directory);
    return global(INTERNED("_Solution_"));
}

}  // namespace brennic
