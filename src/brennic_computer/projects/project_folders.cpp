#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

namespace {

// The folder that the system means by `path` at this moment, as an absolute
// path with every link resolved; empty when the path names a link (a link is
// never followed into its target, with or without trailing separators or
// "." components after it).
OwnedRef folder_named_by(PyObject* path) {
    OwnedRef os = global("os");
    OwnedRef current = attr(os.get(), "curdir");
    OwnedRef parent = attr(os.get(), "pardir");

    // Trailing separators and "." components name the entry before them.
    OwnedRef named = OwnedRef::borrow(path);
    OwnedRef head, last;
    for (;;) {
        auto [split_head, split_last] = unpack_pair(os_path("split", {named.get()}).get());
        head = std::move(split_head);
        last = std::move(split_last);
        const bool ends_in_name = is_true(last.get()) && !equals(last.get(), current.get());
        if (ends_in_name || equals(head.get(), named.get())) break;
        named = head;
    }
    if (!is_true(named.get())) named = current;

    // "..", a root or the working directory: the system resolves it as a whole.
    if (!is_true(last.get()) || equals(last.get(), current.get()) || equals(last.get(), parent.get())) {
        return os_path("realpath", {named.get()});
    }
    // A name: that entry of the resolved directory above it, unless it is a link.
    OwnedRef directory = os_path("realpath", {is_true(head.get()) ? head.get() : current.get()});
    OwnedRef entry = os_path("join", {directory.get(), last.get()});
    OwnedRef resolved = os_path("realpath", {entry.get()});
    if (!equals(os_path("normcase", {resolved.get()}).get(), os_path("normcase", {entry.get()}).get())) {
        return OwnedRef();
    }
    return entry;
}

}  // namespace

void remove_folder_tree(PyObject* folderDirectory) {
    if (!is_true(os_path("exists", {folderDirectory}).get())) return;
    if (!is_true(os_path("isdir", {folderDirectory}).get())) return;
    caught_exception([&] {
        // Resolved before the working directory changes, as the system
        // resolves it now: a relative path or one through links would
        // otherwise name another folder once we stand in the parent.
        OwnedRef folder = folder_named_by(folderDirectory);
        if (!folder) return;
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
