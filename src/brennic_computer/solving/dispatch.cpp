#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef solvePipingModel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "solvePipingModel");
}

OwnedRef solveStructureModel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "solveStructureModel");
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
