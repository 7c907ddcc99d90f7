#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

void remove_folder_tree(PyObject* folderDirectory) {
    if (!is_true(os_path("exists", {folderDirectory}).get())) return;
    if (!is_true(os_path("isdir", {folderDirectory}).get())) return;
    caught_exception([&] {
        // Resolved before the working directory changes: a relative path
        // would otherwise name another folder once we stand in the parent.
        OwnedRef folder = os_path("abspath", {folderDirectory});
        OwnedRef parentDirectory = os_path("dirname", {folder.get()});
        // A file-system root has no parent to stand in; it is never removed.
        if (equals(parentDirectory.get(), folder.get())) return;
        call_module("os", "chdir", {parentDirectory.get()});
        call_module("shutil", "rmtree", {folder.get()});
    });
}

namespace {

OwnedRef addProjectFolder(Arguments args) {
    apply_guard(Guard::Plain);
    OwnedRef folder = os_path("join", {args[0], args[1]});
    if (is_true(os_path("exists", {folder.get()}).get())) return str("");
    call_module("os", "makedirs", {folder.get()});
    return folder;
}

OwnedRef removeProjectFolder(Arguments args) {
    apply_guard(Guard::Plain);
    remove_folder_tree(args[0]);
    return OwnedRef::none();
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
