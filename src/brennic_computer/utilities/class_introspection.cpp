#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {

OwnedRef published::inspectClass(Arguments args) {
    // The model classes must be loaded for the inspector to describe them.
    call_global(INTERNED("load_dll"), INTERNED("Brennic.SDK.dll"));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    OwnedRef inspector = import_from(INTERNED("Brennic.SDK"), INTERNED("BrennicClassInspector"));
    return call_method(inspector.get(), INTERNED("ExportObjectToJson"), args[0], args[1]);
}

OwnedRef published::findNameSpaceAndAssembly(Arguments args) {
    call_global(INTERNED("load_dll"), INTERNED("Brennic.SDK.dll"));
    OwnedRef inspector = import_from(INTERNED("Brennic.SDK"), INTERNED("BrennicClassInspector"));
    OwnedRef find = attr(inspector.get(), INTERNED("FindNamespaceAndAssemblyFromClassName"));
    OwnedRef value = call(find.get(), global(INTERNED("_dllPath_")).get(), args[0]);
    // Always a pair, so that callers can unpack it whether or not the class was found.
    if (equals(value.get(), Py_None)) return tuple({Py_None, Py_None});
    OwnedRef name_space = attr(value.get(), INTERNED("Item1"));
    return pair_of(std::move(name_space), attr(value.get(), INTERNED("Item2")));
}

}  // namespace brennic
