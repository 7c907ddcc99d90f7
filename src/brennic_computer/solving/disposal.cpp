#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Deletes the sandbox directory of the latest sandboxed solve, if it is still
// there; `_tempDirectory_` is read at each of its uses.
void delete_temp_directory() {
    if (!is_true(global("_tempDirectory_").get())) return;
    if (!is_true(os_path("isdir", {global("_tempDirectory_").get()}).get())) return;
    call_module("shutil", "rmtree", {global("_tempDirectory_").get()});
}

OwnedRef disposeSolution(Arguments) {
    if (not_equals(global("_Solution_").get(), Py_None)) {
        call_method(global("_Solution_").get(), "Dispose", {});
        set_global("_Solution_", Py_None);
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
            print({constant("Impossible to delete temp directory :"), error.value() ? error.value() : Py_None});
        });
    }
    return OwnedRef::none();
}

}  // namespace

extern const FunctionSpec disposeSolution_spec = {
    "disposeSolution",
    {},
    0,
    "disposeSolution()\n"
    "\n"
    "Close the solution file and free the memory.",
    disposeSolution,
};

}  // namespace brennic
