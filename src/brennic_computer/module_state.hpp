// Process-wide state of the module (kept outside the module object on
// purpose: the module is initialised once per process and every later import
// gets the same object): the module object and its namespace, the reads of
// its globals, and the setup guard.
#pragma once

#include "interned.hpp"

#include <cstdint>

#if !defined(PYPY_VERSION) && PY_VERSION_HEX < 0x030C0000
// CPython's dicts carry a version tag that changes with every change of the
// dict: a global read is cached until the module namespace changes.
#define BRENNIC_GLOBAL_CACHE 1
#else
#define BRENNIC_GLOBAL_CACHE 0
#endif

namespace brennic {

// The module's fully qualified name.
inline constexpr const char* kQualifiedName = "brennic_computer.brennic_core";

namespace detail {
extern PyObject* held_dict;  // the held module's namespace (borrowed from it), or nullptr

#if BRENNIC_GLOBAL_CACHE
// The value (borrowed) of a global found in the module namespace while the
// namespace had the version tag `version`: still there as long as the tag is.
struct CachedGlobal {
    std::uint64_t version = 0;
    PyObject* value = nullptr;
};
extern CachedGlobal cached_globals[kInternedCount];
#endif
}  // namespace detail

// The module object of this process, or nullptr before a successful exec
// step. Borrowed: the process holds its own reference.
PyObject* module_object();

// The module's namespace dict (borrowed), or nullptr while no module is held.
inline PyObject* held_namespace() noexcept { return detail::held_dict; }

// The module's namespace dict (borrowed); throws when the module is not set.
PyObject* module_namespace();

// Records or drops the process's module object.
void hold_module(PyObject* module);
void drop_module();

// The module global `name` (borrowed) when an earlier read of it is known
// to be still valid, else nullptr.
inline PyObject* cached_global(Text name) noexcept {
#if BRENNIC_GLOBAL_CACHE
    PyObject* names = detail::held_dict;
    const detail::CachedGlobal& cached = detail::cached_globals[name.index];
    if (names != nullptr && cached.version == reinterpret_cast<PyDictObject*>(names)->ma_version_tag) {
        return cached.value;
    }
#else
    (void)name;
#endif
    return nullptr;
}

// The module's current global `name` (module namespace first, then the
// builtins), as a Python global name lookup: a new reference, or nullptr
// with NameError (neither has it) or the lookup's error set.
PyObject* lookup_global(Text name) noexcept;

enum class Guard { None, Plain, Olvaris, Kestrand };

// guard_passes() when a flag is not known to be True: reads and tests them.
bool guard_passes_on_reading(Guard variant) noexcept;

// The setup guard applied before a guarded operation's own steps: false,
// with the "Invalid setup!" OSError set, when `_validSetup_` (and, for the
// Olvaris and Kestrand variants, the module flag) is not true; false with
// the error set when reading or testing a flag fails. Throws nothing.
inline bool guard_passes(Guard variant) noexcept {
    if (cached_global(INTERNED("_validSetup_")) == Py_True) {
        if (variant == Guard::Plain) return true;
        const Text flag = variant == Guard::Olvaris ? INTERNED("_validOlvaris_") : INTERNED("_validKestrand_");
        if (cached_global(flag) == Py_True) return true;
    }
    return guard_passes_on_reading(variant);
}

}  // namespace brennic
