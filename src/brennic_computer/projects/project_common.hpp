// Steps shared by the project and study operations.
#pragma once

#include "../py_ref.hpp"

namespace brennic {

// Deletes the folder named by `folderDirectory` with everything in it, after
// making its parent the working directory. The path is resolved against the
// working directory of the moment of the call, so a relative path or one
// ending in a separator names the same folder as its absolute form, and the
// working directory never stays inside the deleted tree. Nothing happens
// when no directory exists there; failures of the removal are dropped.
void remove_folder_tree(PyObject* folderDirectory);

// The `Point` ((screenWidth - 300) / 2, (screenheight - 400) / 2), x first,
// built with the given point type.
OwnedRef screen_point(PyObject* point_type, PyObject* screenWidth, PyObject* screenheight);

// The project file of a project directory: the directory's last component
// without its extension, plus ".project", inside the directory.
OwnedRef project_file_of(PyObject* projectDirectory);

}  // namespace brennic
