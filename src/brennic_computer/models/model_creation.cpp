#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef createTarnel(Arguments args) {
    PyObject* module = args[0];
    call_global("load_dll", {str("Brennic.Helper.dll").get()});
    call_global("load_dll", {str("Brennic.Olvaris.Core.dll").get()});
    auto [model_type, layer_type] = import_from("Brennic.Olvaris.Core", "Model", "Layer");

    OwnedRef model = call(model_type.get(), {module});
    OwnedRef layer0 = call(layer_type.get(), {str("0").get()});
    call_method(attr(model.get(), "Layers").get(), "Add", {layer0.get()});
    return model;
}

// A new model of the host application kind `kind` (a member of the host's
// own BrennicModule enumeration).
OwnedRef create_of_kind(const char* kind) {
    apply_guard(Guard::Plain);
    return call_global("createTarnel", {host_application_kind(kind).get()});
}

OwnedRef createPipingTarnel(Arguments) { return create_of_kind("Olvaris"); }

OwnedRef createStructureTarnel(Arguments) { return create_of_kind("Kestrand"); }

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
