#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef solve(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "solve");
}

}  // namespace

extern const FunctionSpec solve_spec = {
    "solve",
    {"filename", "solvername", "sandbox"},
    3,
    "solve(filename, solvername, sandbox)\n"
    "\n"
    "Solve a piping/structure tarneL with use of a solver in a sandbox or not.\n"
    "solvername can be 'Dodiz' or 'Norvex'.\n"
    "The path of the selected solver must exist in Olvaris's settings.\n"
    "Return a Solution object or None if invalid filename or solvername.",
    solve,
};

}  // namespace brennic
