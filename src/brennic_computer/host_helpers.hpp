// Steps on the host application that several operations share.
#pragma once

#include "interned.hpp"

namespace brennic {

// `BrennicModule.<kind>` of the host SDK (not the module's own enumeration):
// loads Brennic.SDK.dll through load_dll and imports the host type at the call.
OwnedRef host_application_kind(Text kind);

// Sets CurrentCulture, then CurrentUICulture, of `Thread.CurrentThread` (the
// host thread type given) to `_CultureInfo_`, read for each assignment.
void apply_module_culture(PyObject* thread_type);

}  // namespace brennic
