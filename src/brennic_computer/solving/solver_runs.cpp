/*
 * Exposes the Norvex and Dodiz solvers as module functions that return None and hand their result
 * over through `_Solution_`. Each wraps its work in solver_run, which clears `_Solution_` first,
 * runs the body between COM initialisation and uninitialisation, and always finishes with end_run.
 * A solver whose run counts as a success becomes a Solution passed to publish_run_solution. Any
 * other solver is disposed of on the spot.
 */
#include "../functions.hpp"
#include "../host_helpers.hpp"
#include "../path_rules.hpp"
#include "../python_ops.hpp"
#include "solve_tracking.hpp"

namespace brennic {
namespace {

// One solver run on the calling thread: `_Solution_` cleared, then `body`
// between pythoncom.CoInitialize() and pythoncom.CoUninitialize(), the latter
// in a `finally` (its error replaces the body's one, chained to it). On a
// worker whose caller stopped waiting, the run ends by removing its sandbox.
template <typename Body>
void solver_run(Body&& body) {
    // end_run is the outer `finally`, so it runs even when clearing, CoInitialize or the body
    // raises.
    with_finally(
        [&] {
            clear_run_solution();
            call_module(INTERNED("pythoncom"), INTERNED("CoInitialize"));
            // CoUninitialize is registered only after CoInitialize returned, so a failed
            // CoInitialize is never paired with it.
            with_finally(body, [] { call_module(INTERNED("pythoncom"), INTERNED("CoUninitialize")); });
        },
        end_run);
}

bool less_than_zero(PyObject* value) {
    OwnedRef zero = integer(0);
    // `value < 0` as Python evaluates it, so a result that cannot be compared with 0 surfaces
    // through require.
    OwnedRef result = require(PyObject_RichCompare(value, zero.get(), Py_LT));
    return is_true(result.get());
}

bool equals_zero(PyObject* value) {
    OwnedRef zero = integer(0);
    return equals(value, zero.get());
}

}  // namespace

OwnedRef published::NorvexSolve(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    solver_run([&] {
        OwnedRef frefile = fre_file_in(directory, tarnelFilename);
        // An existing .fre file is reused, and one is written only when it is missing.
        if (!is_true(os_path(INTERNED("exists"), frefile.get()).get())) {
            call_global(INTERNED("writeFreFile"), tarnel, tarnelFilename);
        }
        // This is an empty string when the directory holds no .thf file, and it is passed to the
        // solver as it is.
        OwnedRef thffile = call_global(INTERNED("find_first_file"), directory, INTERNED(".thf"));

        OwnedRef solver_type = import_from(INTERNED("Brennic.Norvex.Core"), INTERNED("NorvexSolver"));
        OwnedRef solution_type = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("Solution"));

        OwnedRef solver =
            call(solver_type.get(), global(INTERNED("_Norvex_")).get(), tarnel, frefile.get(), thffile.get());
        set_attr(solver.get(), INTERNED("IgnoreWarnings"), Py_True);

        // A Run result of 0 is the only success; any other value, e.g. 1 or -1, disposes of the
        // solver.
        if (equals_zero(call_method(solver.get(), INTERNED("Run")).get())) {
            if (not_equals(call_method(solver.get(), INTERNED("GetAnalysisModel")).get(), Py_None)) {
                // For an abandoned run, publish_run_solution disposes of this Solution instead of
                // storing it.
                publish_run_solution(call(solution_type.get(), Py_None, solver.get()).get());
            } else {
                // Nothing will own this solver: release it now.
                call_method(solver.get(), INTERNED("Dispose"));
            }
        } else {
            call_method(solver.get(), INTERNED("Dispose"));
        }
    });
    // The result reaches callers only through `_Solution_`.
    return OwnedRef::none();
}

OwnedRef published::DodizSolve(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    solver_run([&] {
        OwnedRef thffile = call_global(INTERNED("find_first_file"), directory, INTERNED(".thf"));

        // The solver reads numbers in the module's culture, on this thread only.
        call_module(INTERNED("clr"), INTERNED("AddReference"), INTERNED("mscorlib"));
        OwnedRef thread_type = import_from(INTERNED("System.Threading"), INTERNED("Thread"));
        // The culture is set before the solver is built, so its reading of numbers uses it.
        apply_module_culture(thread_type.get());

        OwnedRef solver_type = import_from(INTERNED("Brennic.Dodiz.Core"), INTERNED("DodizSolver"));
        OwnedRef solution_type = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("Solution"));

        PyObject* keepDistantModels = Py_False;
        OwnedRef solver = call(solver_type.get(), global(INTERNED("_Dodiz_")).get(), tarnel, tarnelFilename,
                               thffile.get(), Py_False);
        set_attr(solver.get(), INTERNED("IgnoreWarnings"), Py_True);

        // Any negative result stops before Run. The `return` leaves only the lambda, so
        // CoUninitialize and end_run still run.
        if (less_than_zero(call_method(solver.get(), INTERNED("BuildAnalysisModel"), keepDistantModels).get())) {
            call_method(solver.get(), INTERNED("Dispose"));
            return;
        }
        // Unlike Norvex, no analysis-model check precedes publishing here.
        if (equals_zero(call_method(solver.get(), INTERNED("Run")).get())) {
            publish_run_solution(call(solution_type.get(), Py_None, solver.get()).get());
        } else {
            call_method(solver.get(), INTERNED("Dispose"));
        }
    });
    return OwnedRef::none();
}

}  // namespace brennic
