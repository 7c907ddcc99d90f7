// Steps shared by the project and study operations.
#pragma once

#include "../py_ref.hpp"

namespace brennic {

// Deletes the folder that the system means by `folderDirectory` at the
// moment of the call (links and ".." resolved as the system resolves them),
// with everything in it, after making its parent the working directory.
// A path that names a link is never followed into the link's target, and a
// file-system root is never removed: nothing changes then. Nothing happens
// when no directory exists there; failures of the removal are dropped.
void remove_folder_tree(PyObject* folderDirectory);

// The `Point` ((screenWidth - 300) / 2, (screenheight - 400) / 2), x first,
// built with the given point type.
OwnedRef screen_point(PyObject* point_type, PyObject* screenWidth, PyObject* screenheight);

// The project file of a project directory: the directory's last component
// without its extension, plus ".project", inside the directory.
OwnedRef project_file_of(PyObject* projectDirectory);

}  // namespace brennic
