// Process-wide state of the module (kept outside the module object on
// purpose: the module is initialised once per process and every later import
// gets the same object), and the setup guard.
#pragma once

#include "py_ref.hpp"

namespace brennic {

// The module object of this process, or nullptr before a successful exec
// step. Borrowed: the process holds its own reference.
PyObject* module_object();

// The module's namespace dict (borrowed); throws when the module is not set.
PyObject* module_namespace();

// Records or drops the process's module object.
void hold_module(PyObject* module);
void drop_module();

// The module's fully qualified name.
inline constexpr const char* kQualifiedName = "brennic_computer.brennic_core";

enum class Guard { Plain, Olvaris, Kestrand };

// The setup guard applied at the start of guarded operations: raises the
// "Invalid setup!" OSError when `_validSetup_` (and, for the Olvaris and
// Kestrand variants, the module flag) is not true.
void apply_guard(Guard variant);

// `BrennicModule.<kind>` of the host SDK (not the module's own enumeration):
// loads Brennic.SDK.dll through load_dll and imports the host type at the call.
OwnedRef host_application_kind(const char* kind);

// Sets CurrentCulture, then CurrentUICulture, of `Thread.CurrentThread` (the
// host thread type given) to `_CultureInfo_`, read for each assignment.
void apply_module_culture(PyObject* thread_type);

}  // namespace brennic
