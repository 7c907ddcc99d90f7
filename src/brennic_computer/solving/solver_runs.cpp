#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Runs `body` between pythoncom.CoInitialize() and pythoncom.CoUninitialize()
// on the calling thread. CoUninitialize is called whatever the body did; an
// error of the body is raised on afterwards, unless CoUninitialize raises
// itself: its error then replaces the body's one, which becomes its context.
template <typename Body>
void with_com(Body&& body) {
    call_module("pythoncom", "CoInitialize", {});
    try {
        body();
    } catch (const PyErrorSet&) {
        PendingError body_error;
        body_error.normalize();
        try {
            call_module("pythoncom", "CoUninitialize", {});
        } catch (const PyErrorSet&) {
            PendingError release_error;
            release_error.normalize();
            if (release_error.value() != nullptr && body_error.value() != nullptr &&
                release_error.value() != body_error.value()) {
                PyException_SetContext(release_error.value(), body_error.new_value());  // steals
            }
            release_error.restore();
            throw;
        }
        body_error.restore();
        throw;
    }
    call_module("pythoncom", "CoUninitialize", {});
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

    set_global("_Solution_", Py_None);
    with_com([&] {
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
                set_global("_Solution_", call(solution_type.get(), {Py_None, solver.get()}).get());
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

    set_global("_Solution_", Py_None);
    with_com([&] {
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
            set_global("_Solution_", call(solution_type.get(), {Py_None, solver.get()}).get());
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
