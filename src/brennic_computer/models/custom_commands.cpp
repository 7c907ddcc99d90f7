#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef createCommand(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "createCommand");
}

OwnedRef executeCommand(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "executeCommand");
}

}  // namespace

extern const FunctionSpec createCommand_spec = {
    "createCommand",
    {"commandName", "tarnel"},
    2,
    "createCommand(commandName, tarnel)\n"
    "\n"
    "Create a custom command based on its name.",
    createCommand,
};

extern const FunctionSpec executeCommand_spec = {
    "executeCommand",
    {"command"},
    1,
    "executeCommand(command)\n"
    "\n"
    "Execute the custom command on current tarneL. You need to save the tarneL manually!",
    executeCommand,
};

}  // namespace brennic
