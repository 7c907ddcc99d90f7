#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef addProjectFolder(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addProjectFolder");
}

OwnedRef removeProjectFolder(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "removeProjectFolder");
}

}  // namespace

extern const FunctionSpec addProjectFolder_spec = {
    "addProjectFolder",
    {"directory", "folderName"},
    2,
    "addProjectFolder(directory, folderName)\n"
    "\n"
    "Add a project folder in directory. Return the folder path or an empty string if already exist or problem.",
    addProjectFolder,
};

extern const FunctionSpec removeProjectFolder_spec = {
    "removeProjectFolder",
    {"folderDirectory"},
    1,
    "removeProjectFolder(folderDirectory)\n"
    "\n"
    "Try to remove a folder by its path.",
    removeProjectFolder,
};

}  // namespace brennic
