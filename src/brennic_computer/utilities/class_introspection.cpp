#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef inspectClass(Arguments args) {
    apply_guard(Guard::Plain);
    // The model classes must be loaded for the inspector to describe them.
    call_global("load_dll", {str("Brennic.SDK.dll").get()});
    call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
    OwnedRef inspector = import_from("Brennic.SDK", "BrennicClassInspector");
    return call_method(inspector.get(), "ExportObjectToJson", {args[0], args[1]});
}

OwnedRef findNameSpaceAndAssembly(Arguments args) {
    apply_guard(Guard::Plain);
    call_global("load_dll", {str("Brennic.SDK.dll").get()});
    OwnedRef inspector = import_from("Brennic.SDK", "BrennicClassInspector");
    OwnedRef value = call_method(inspector.get(), "FindNamespaceAndAssemblyFromClassName",
                                 {global("_dllPath_").get(), args[0]});
    // Always a pair, so that callers can unpack it whether or not the class was found.
    if (equals(value.get(), Py_None)) return tuple({Py_None, Py_None});
    OwnedRef name_space = attr(value.get(), "Item1");
    OwnedRef assembly = attr(value.get(), "Item2");
    return tuple({name_space.get(), assembly.get()});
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
