#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef setup_brennic_computer(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "setup_brennic_computer");
}

}  // namespace

extern const FunctionSpec setup_brennic_computer_spec = {
    "setup_brennic_computer",
    {"olvaris_installation_directory", "brennicModule"},
    2,
    "setup_brennic_computer(olvaris_installation_directory, brennicModule)\n"
    "\n"
    "Setup the Brennic Computer by defining its installation's directory and the module to use.\n"
    "Example : \n"
    "\n"
    "   import brennic_computer as cc\n"
    "   valid = cc.setup_brennic_computer(\"C:\\Program Files\\Brennic\\Olvaris 20XX.Y\", cc.BrennicModule.Olvaris)\n"
    "\n"
    "brennicModule can be:\n"
    "- cc.BrennicModule.All\n"
    "- cc.BrennicModule.Olvaris\n"
    "- cc.BrennicModule.Kestrand",
    setup_brennic_computer,
};

}  // namespace brennic
