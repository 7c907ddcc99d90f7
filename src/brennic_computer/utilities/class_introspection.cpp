#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef inspectClass(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "inspectClass");
}

OwnedRef findNameSpaceAndAssembly(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "findNameSpaceAndAssembly");
}

}  // namespace

extern const FunctionSpec inspectClass_spec = {
    "inspectClass",
    {"instance", "indent"},
    2,
    "inspectClass(instance, indent)\n"
    "\n"
    "Return a json structure with all properties and public method of an instance or a class.\n"
    "indent = True for indented json",
    inspectClass,
};

extern const FunctionSpec findNameSpaceAndAssembly_spec = {
    "findNameSpaceAndAssembly",
    {"className"},
    1,
    "findNameSpaceAndAssembly(className)\n"
    "\n"
    "Return the c# namespace and assembly of a className.\n"
    "Return None if doesn't exists in Olvaris installation.",
    findNameSpaceAndAssembly,
};

}  // namespace brennic
