// Path rules that several operations apply, each written once.
#pragma once

#include "py_ref.hpp"

namespace brennic {

// The stem of a file name: `os.path.splitext(os.path.basename(path))[0]`.
OwnedRef file_stem(PyObject* path);

// The FRE naming rule: in `directory`, the file named after the model file
// `tarnel_filename` with the extension ".fre" when it exists, else
// "conception.fre" there (whether or not that one exists).
OwnedRef fre_file_in(PyObject* directory, PyObject* tarnel_filename);

// A sandbox path, not yet made: the system temporary directory joined with
// the text of a random UUID, `os.path.join(tempfile.gettempdir(), str(uuid.uuid4()))`.
OwnedRef new_sandbox_path();

}  // namespace brennic
