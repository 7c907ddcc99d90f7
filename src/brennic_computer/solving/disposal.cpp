#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Deletes the sandbox directory of the latest sandboxed solve, if it is still
// there; `_tempDirectory_` is read at each of its uses.
void delete_temp_directory() {
    if (!is_true(global(INTERNED("_tempDirectory_")).get())) return;
    if (!is_true(os_path(INTERNED("isdir"), global(INTERNED("_tempDirectory_")).get()).get())) return;
    call_module(INTERNED("shutil"), INTERNED("rmtree"), global(INTERNED("_tempDirectory_")).get());
}

}  // namespace

OwnedRef published::disposeSolution(Arguments) {
    if (not_equals(global(INTERNED("_Solution_")).get(), Py_None)) {
        call_method(global(INTERNED("_Solution_")).get(), INTERNED("Dispose"));
        set_global(INTERNED("_Solution_"), Py_None);
    }
    try {
        delete_temp_directory();
    } catch (const PyErrorSet&) {
        if (!pending_error_is_exception()) throw;
        // Report the failure with the error's text and carry on; the report
        // runs while that error is the one being handled.
        PendingError error;
        error.normalize();
        while_handling(error, [&] {
            print(INTERNED("Impossible to delete temp directory :"), error.value() ? error.value() : Py_None);
        });
    }
    return OwnedRef::none();
}

}  // namespace brennic
