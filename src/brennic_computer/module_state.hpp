// Process-wide state of the module (kept outside the module object on
// purpose: the module is initialised once per process and every later import
// gets the same object), and the setup guard.
#pragma once

#include "py_ref.hpp"

namespace brennic {

// The module's fully qualified name.
inline constexpr const char* kQualifiedName = "brennic_computer.brennic_core";

// The module object of this process, or nullptr before a successful exec
// step. Borrowed: the process holds its own reference.
PyObject* module_object();

// The module's namespace dict (borrowed), or nullptr while no module is held.
PyObject* held_namespace() noexcept;

// The module's namespace dict (borrowed); throws when the module is not set.
PyObject* module_namespace();

// Records or drops the process's module object.
void hold_module(PyObject* module);
void drop_module();

enum class Guard { None, Plain, Olvaris, Kestrand };

// The setup guard applied before a guarded operation's own steps: false,
// with the "Invalid setup!" OSError set, when `_validSetup_` (and, for the
// Olvaris and Kestrand variants, the module flag) is not true; false with
// the error set when reading or testing a flag fails. Throws nothing.
bool guard_passes(Guard variant) noexcept;

}  // namespace brennic
