#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef createTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "createTarnel");
}

OwnedRef createPipingTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "createPipingTarnel");
}

OwnedRef createStructureTarnel(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "createStructureTarnel");
}

}  // namespace

extern const FunctionSpec createTarnel_spec = {
    "createTarnel",
    {"module"},
    1,
    "createTarnel(module)\n"
    "\n"
    "For internal use.",
    createTarnel,
};

extern const FunctionSpec createPipingTarnel_spec = {
    "createPipingTarnel",
    {},
    0,
    "createPipingTarnel()\n"
    "\n"
    "Return an empty piping model with layer 0.",
    createPipingTarnel,
};

extern const FunctionSpec createStructureTarnel_spec = {
    "createStructureTarnel",
    {},
    0,
    "createStructureTarnel()\n"
    "\n"
    "Return an empty piping model with layer 0.",
    createStructureTarnel,
};

}  // namespace brennic
