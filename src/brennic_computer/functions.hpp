// The published functions of brennic_core: each is described by a
// FunctionSpec (name, parameters, help text, implementation) defined beside
// its implementation, and published by the module body in table order.
#pragma once

#include "py_ref.hpp"

#include <cstddef>

namespace brennic {

inline constexpr std::size_t kMaxParameters = 6;

// The arguments of one call, in parameter order (borrowed for the call).
using Arguments = PyObject* const*;

using Implementation = OwnedRef (*)(Arguments args);

struct FunctionSpec {
    const char* name;
    const char* parameters[kMaxParameters];
    std::size_t parameter_count;
    const char* doc;
    Implementation implementation;
};

// Setup and environment.
extern const FunctionSpec setup_brennic_computer_spec;
extern const FunctionSpec load_dll_spec;
extern const FunctionSpec load_dll_c_spec;
extern const FunctionSpec FindSolverPaths_spec;
extern const FunctionSpec FindDataProjectPaths_spec;
// Models.
extern const FunctionSpec loadTarnel_spec;
extern const FunctionSpec saveTarnel_spec;
extern const FunctionSpec getTarnel_spec;
extern const FunctionSpec createTarnel_spec;
extern const FunctionSpec createPipingTarnel_spec;
extern const FunctionSpec createStructureTarnel_spec;
extern const FunctionSpec writeFreFile_spec;
extern const FunctionSpec createCommand_spec;
extern const FunctionSpec executeCommand_spec;
// Solving.
extern const FunctionSpec solve_spec;
extern const FunctionSpec disposeSolution_spec;
extern const FunctionSpec solvePipingModel_spec;
extern const FunctionSpec solveStructureModel_spec;
extern const FunctionSpec NorvexSolve_spec;
extern const FunctionSpec DodizSolve_spec;
// Projects and studies.
extern const FunctionSpec addProjectFolder_spec;
extern const FunctionSpec removeProjectFolder_spec;
extern const FunctionSpec addProject_spec;
extern const FunctionSpec addPipingProject_spec;
extern const FunctionSpec addStructureProject_spec;
extern const FunctionSpec removeProject_spec;
extern const FunctionSpec addStudy_spec;
extern const FunctionSpec addPipingStudy_spec;
extern const FunctionSpec addStructureStudy_spec;
extern const FunctionSpec removeStudy_spec;
extern const FunctionSpec duplicateStudy_spec;
// Utilities and introspection.
extern const FunctionSpec find_first_file_spec;
extern const FunctionSpec copyDirectoryToTemp_spec;
extern const FunctionSpec inspectClass_spec;
extern const FunctionSpec findNameSpaceAndAssembly_spec;

// Creates the 35 function objects and binds them in the module namespace,
// in publication order.
void publish_functions(PyObject* module);

}  // namespace brennic
