/*
 * Resolves a host SDK module kind by loading Brennic.SDK.dll through the published load_dll, and
 * copies the module's _CultureInfo_ global onto the current host thread's two culture properties.
 */
#include "host_helpers.hpp"

#include "python_ops.hpp"

namespace brennic {

OwnedRef host_application_kind(Text kind) {
    call_global(INTERNED("load_dll"), INTERNED("Brennic.SDK.dll"));
    OwnedRef host_kinds = import_from(INTERNED("Brennic.SDK"), INTERNED("BrennicModule"));
    return attr(host_kinds.get(), kind);
}

void apply_module_culture(PyObject* thread_type) {
    // As in `Thread.CurrentThread.CurrentCulture = _CultureInfo_`: the value first, then the target.
    for (Text property : {INTERNED("CurrentCulture"), INTERNED("CurrentUICulture")}) {
        OwnedRef culture = global(INTERNED("_CultureInfo_"));
        // CurrentThread is fetched anew for each property rather than once before the loop.
        set_attr(attr(thread_type, INTERNED("CurrentThread")).get(), property, culture.get());
    }
}

}  // namespace brennic
