#include "../functions.hpp"
#include "../module_state.hpp"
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
    with_finally(
        [&] {
            clear_run_solution();
            call_module("pythoncom", "CoInitialize", {});
            with_finally(body, [] { call_module("pythoncom", "CoUninitialize", {}); });
        },
        end_run);
}

// `os.path.splitext(os.path.basename(path))[0]`
OwnedRef study_name(PyObject* path) {
    OwnedRef parts = os_path("splitext", {os_path("basename", {path}).get()});
    return require(PyObject_GetItem(parts.get(), integer(0).get()));
}

bool less_than_zero(PyObject* value) {
    OwnedRef result = require(PyObject_RichCompare(value, integer(0).get(), Py_LT));
    return is_true(result.get());
}

OwnedRef NorvexSolve(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    solver_run([&] {
        OwnedRef studyname = study_name(tarnelFilename);
        OwnedRef frefile = os_path("join", {directory, add(studyname.get(), constant(".fre")).get()});
        if (!is_true(os_path("exists", {frefile.get()}).get())) {
            frefile = os_path("join", {directory, constant("conception.fre")});
        }
        if (!is_true(os_path("exists", {frefile.get()}).get())) {
            call_global("writeFreFile", {tarnel, tarnelFilename});
        }
        OwnedRef thffile = call_global("find_first_file", {directory, constant(".thf")});

        OwnedRef solver_type = import_from("Brennic.Norvex.Core", "NorvexSolver");
        OwnedRef solution_type = import_from("Brennic.Olvaris.Core", "Solution");

        OwnedRef solver =
            call(solver_type.get(), {global("_Norvex_").get(), tarnel, frefile.get(), thffile.get()});
        set_attr(solver.get(), "IgnoreWarnings", Py_True);

        if (equals(call_method(solver.get(), "Run", {}).get(), integer(0).get())) {
            if (not_equals(call_method(solver.get(), "GetAnalysisModel", {}).get(), Py_None)) {
                publish_run_solution(call(solution_type.get(), {Py_None, solver.get()}).get());
            } else {
                // Nothing will own this solver: release it now.
                call_method(solver.get(), "Dispose", {});
            }
        } else {
            call_method(solver.get(), "Dispose", {});
        }
    });
    return OwnedRef::none();
}

OwnedRef DodizSolve(Arguments args) {
    PyObject* tarnel = args[0];
    PyObject* tarnelFilename = args[1];
    PyObject* directory = args[2];

    solver_run([&] {
        OwnedRef thffile = call_global("find_first_file", {directory, constant(".thf")});

        // The solver reads numbers in the module's culture, on this thread only.
        call_module("clr", "AddReference", {constant("mscorlib")});
        OwnedRef thread_type = import_from("System.Threading", "Thread");
        apply_module_culture(thread_type.get());

        OwnedRef solver_type = import_from("Brennic.Dodiz.Core", "DodizSolver");
        OwnedRef solution_type = import_from("Brennic.Olvaris.Core", "Solution");

        PyObject* keepDistantModels = Py_False;
        OwnedRef solver = call(solver_type.get(), {global("_Dodiz_").get(), tarnel, tarnelFilename,
                                                   thffile.get(), Py_False});
        set_attr(solver.get(), "IgnoreWarnings", Py_True);

        if (less_than_zero(call_method(solver.get(), "BuildAnalysisModel", {keepDistantModels}).get())) {
            call_method(solver.get(), "Dispose", {});
            return;
        }
        if (equals(call_method(solver.get(), "Run", {}).get(), integer(0).get())) {
            publish_run_solution(call(solution_type.get(), {Py_None, solver.get()}).get());
        } else {
            call_method(solver.get(), "Dispose", {});
        }
    });
    return OwnedRef::none();
}

}  // namespace

extern const FunctionSpec NorvexSolve_spec = {
    "_NorvexSolve",
    {"tarnel", "tarnelFilename", "directory"},
    3,
    "_NorvexSolve(tarnel, tarnelFilename, directory)\n"
    "\n"
    "Private method.\n"
    "Solve a tarnel with Norvex solver in directory.\n"
    "Global _Norvex_ path exists.\n"
    "Fill the global variable _Solution_ ",
    NorvexSolve,
};

extern const FunctionSpec DodizSolve_spec = {
    "_DodizSolve",
    {"tarnel", "tarnelFilename", "directory"},
    3,
    "_DodizSolve(tarnel, tarnelFilename, directory)\n"
    "\n"
    "Private method.\n"
    "Solve a tarnel with Dodiz solver in directory.\n"
    "Global _Dodiz_ path exists.\n"
    "Fill the global variable _Solution_ ",
    DodizSolve,
};

}  // namespace brennic
