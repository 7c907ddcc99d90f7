#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef FindSolverPaths(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "FindSolverPaths");
}

OwnedRef FindDataProjectPaths(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "FindDataProjectPaths");
}

}  // namespace

extern const FunctionSpec FindSolverPaths_spec = {
    "FindSolverPaths",
    {"settings"},
    1,
    "FindSolverPaths(settings)\n"
    "\n"
    "Return the path of Dodiz solver and Norvex solver in the current settings json object.\n"
    "None if not defined.",
    FindSolverPaths,
};

extern const FunctionSpec FindDataProjectPaths_spec = {
    "FindDataProjectPaths",
    {"dataSources"},
    1,
    "FindDataProjectPaths(dataSources)\n"
    "\n"
    "Return the path of the datas and of the projets in the current settings json object.",
    FindDataProjectPaths,
};

}  // namespace brennic
