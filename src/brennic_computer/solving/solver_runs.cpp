#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef NorvexSolve(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "_NorvexSolve");
}

OwnedRef DodizSolve(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "_DodizSolve");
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
