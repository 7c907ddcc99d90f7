/*
 * Builds and queues host commands: createCommand loads the core assembly, points the global
 * command controller at the model and returns a CustomCommand with its save and reload flags off,
 * while executeCommand hands a command to that same controller's AddCommand.
 */
#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {

OwnedRef published::createCommand(Arguments args) {
    PyObject* command_name = args[0];
    PyObject* tarnel = args[1];

    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    OwnedRef command_type = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("CustomCommand"));
    set_attr(global(INTERNED("_commandController_")).get(), INTERNED("model"), tarnel);
    // The command type takes the model first and the name second, the reverse of the arguments'
    // order.
    OwnedRef command = call(command_type.get(), tarnel, command_name);
    // The script saves the model itself; the controller must neither save nor reload it.
    set_attr(command.get(), INTERNED("NeedToReloadModelAfterCommand"), Py_False);
    set_attr(command.get(), INTERNED("NeedToSaveModelAfterCommand"), Py_False);
    return command;
}

OwnedRef published::executeCommand(Arguments args) {
    call_method(global(INTERNED("_commandController_")).get(), INTERNED("AddCommand"), args[0]);
    return OwnedRef::none();
}

}  // namespace brennic
