#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef createCommand(Arguments args) {
    apply_guard(Guard::Plain);
    PyObject* command_name = args[0];
    PyObject* tarnel = args[1];

    call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
    OwnedRef command_type = import_from("Brennic.Olvaris.Core", "CustomCommand");
    set_attr(global("_commandController_").get(), "model", tarnel);
    OwnedRef command = call(command_type.get(), {tarnel, command_name});
    // The script saves the model itself; the controller must neither save nor reload it.
    set_attr(command.get(), "NeedToReloadModelAfterCommand", Py_False);
    set_attr(command.get(), "NeedToSaveModelAfterCommand", Py_False);
    return command;
}

OwnedRef executeCommand(Arguments args) {
    apply_guard(Guard::Plain);
    call_method(global("_commandController_").get(), "AddCommand", {args[0]});
    return OwnedRef::none();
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
