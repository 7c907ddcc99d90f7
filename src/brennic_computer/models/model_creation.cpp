#include "../functions.hpp"
#include "../host_helpers.hpp"
#include "../python_ops.hpp"

namespace brennic {

OwnedRef published::createTarnel(Arguments args) {
    PyObject* module = args[0];
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Helper.dll"));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Core.dll"));
    auto [model_type, layer_type] = import_from(INTERNED("Brennic.Olvaris.Core"), INTERNED("Model"), INTERNED("Layer"));

    OwnedRef model = call(model_type.get(), module);
    OwnedRef layer0 = call(layer_type.get(), INTERNED("0"));
    call_method(attr(model.get(), INTERNED("Layers")).get(), INTERNED("Add"), layer0.get());
    return model;
}

// The guarded wrappers create a model of the host's own application kind
// (a member of the host's BrennicModule enumeration).
OwnedRef published::createPipingTarnel(Arguments) {
    return call_global(INTERNED("createTarnel"), host_application_kind(INTERNED("Olvaris")).get());
}

OwnedRef published::createStructureTarnel(Arguments) {
    return call_global(INTERNED("createTarnel"), host_application_kind(INTERNED("Kestrand")).get());
}

}  // namespace brennic
