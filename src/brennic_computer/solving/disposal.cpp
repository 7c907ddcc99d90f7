#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef disposeSolution(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "disposeSolution");
}

}  // namespace

extern const FunctionSpec disposeSolution_spec = {
    "disposeSolution",
    {},
    0,
    "disposeSolution()\n"
    "\n"
    "Close the solution file and free the memory.",
    disposeSolution,
};

}  // namespace brennic
