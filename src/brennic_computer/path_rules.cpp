/*
 * Implements the shared path rules with os.path calls made through Python, so paths follow the
 * running platform's os.path behaviour.
 */
#include "path_rules.hpp"

#include "python_ops.hpp"

namespace brennic {

OwnedRef file_stem(PyObject* path) {
    OwnedRef parts = os_path(INTERNED("splitext"), os_path(INTERNED("basename"), path).get());
    OwnedRef first = integer(0);
    // splitext gives (root, extension), and index 0 is the stem.
    return item(parts.get(), first.get());
}

OwnedRef fre_file_in(PyObject* directory, PyObject* tarnel_filename) {
    OwnedRef stem = file_stem(tarnel_filename);
    OwnedRef candidate = os_path(INTERNED("join"), directory, add(stem.get(), INTERNED(".fre")).get());
    if (is_true(os_path(INTERNED("exists"), candidate.get()).get())) return candidate;
    // For model "a/b.tarnel" and directory d, this gives d/b.fre when that exists, else
    // d/conception.fre.
    return os_path(INTERNED("join"), directory, INTERNED("conception.fre"));
}

OwnedRef new_sandbox_path() {
    OwnedRef temp_root = call_module(INTERNED("tempfile"), INTERNED("gettempdir"));
    OwnedRef unique = require(PyObject_Str(call_module(INTERNED("uuid"), INTERNED("uuid4")).get()));
    return os_path(INTERNED("join"), temp_root.get(), unique.get());
}

}  // namespace brennic
