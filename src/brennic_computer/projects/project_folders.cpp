#include "../functions.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

namespace {

// The folder that the system means by `path` at this moment, as an absolute
// path with every link resolved; empty when the path names a link (a link is
// never followed into its target, with or without trailing separators or
// "." components after it).
OwnedRef folder_named_by(PyObject* path) {
    OwnedRef os = global(INTERNED("os"));
    OwnedRef current = attr(os.get(), INTERNED("curdir"));
    OwnedRef parent = attr(os.get(), INTERNED("pardir"));

    // Trailing separators and "." components name the entry before them.
    OwnedRef named = OwnedRef::borrow(path);
    OwnedRef head, last;
    for (;;) {
        auto [split_head, split_last] = unpack_pair(os_path(INTERNED("split"), named.get()).get());
        head = std::move(split_head);
        last = std::move(split_last);
        const bool ends_in_name = is_true(last.get()) && !equals(last.get(), current.get());
        if (ends_in_name || equals(head.get(), named.get())) break;
        named = head;
    }
    if (!is_true(named.get())) named = current;

    // "..", a root or the working directory: the system resolves it as a whole.
    if (!is_true(last.get()) || equals(last.get(), current.get()) || equals(last.get(), parent.get())) {
        return os_path(INTERNED("realpath"), named.get());
    }
    // A name: that entry of the resolved directory above it, unless it is a link.
    OwnedRef directory = os_path(INTERNED("realpath"), is_true(head.get()) ? head.get() : current.get());
    OwnedRef entry = os_path(INTERNED("join"), directory.get(), last.get());
    OwnedRef resolved = os_path(INTERNED("realpath"), entry.get());
    OwnedRef resolved_case = os_path(INTERNED("normcase"), resolved.get());
    if (!equals(resolved_case.get(), os_path(INTERNED("normcase"), entry.get()).get())) {
        return OwnedRef();
    }
    return entry;
}

}  // namespace

void remove_folder_tree(PyObject* folderDirectory) {
    if (!is_true(os_path(INTERNED("exists"), folderDirectory).get())) return;
    if (!is_true(os_path(INTERNED("isdir"), folderDirectory).get())) return;
    caught_exception([&] {
        // Resolved before the working directory changes, as the system
        // resolves it now: a relative path or one through links would
        // otherwise name another folder once we stand in the parent.
        OwnedRef folder = folder_named_by(folderDirectory);
        if (!folder) return;
        OwnedRef parentDirectory = os_path(INTERNED("dirname"), folder.get());
        // A file-system root has no parent to stand in; it is never removed.
        if (equals(parentDirectory.get(), folder.get())) return;
        call_module(INTERNED("os"), INTERNED("chdir"), parentDirectory.get());
        call_module(INTERNED("shutil"), INTERNED("rmtree"), folder.get());
    });
}

OwnedRef published::addProjectFolder(Arguments args) {
    OwnedRef folder = os_path(INTERNED("join"), args[0], args[1]);
    if (is_true(os_path(INTERNED("exists"), folder.get()).get())) return OwnedRef::borrow(INTERNED(""));
    call_module(INTERNED("os"), INTERNED("makedirs"), folder.get());
    return folder;
}

OwnedRef published::removeProjectFolder(Arguments args) {
    remove_folder_tree(args[0]);
    return OwnedRef::none();
}

}  // namespace brennic
