#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

// Deletes the sandbox directory of the latest sandboxed solve, if it is still there.
void delete_temp_directory() {
    OwnedRef temp_directory = global("_tempDirectory_");
    if (!is_true(temp_directory.get())) return;
    if (!is_true(os_path("isdir", {temp_directory.get()}).get())) return;
    call_module("shutil", "rmtree", {temp_directory.get()});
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
        // Report the failure with the error's text and carry on.
        PendingError error;
        error.normalize();
        print({constant("Impossible to delete temp directory :"), error.value() ? error.value() : Py_None});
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
