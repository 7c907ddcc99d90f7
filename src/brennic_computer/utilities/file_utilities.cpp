#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef find_first_file(Arguments args) {
    PyObject* directory = args[0];
    PyObject* ext = args[1];
    OwnedRef names = call_module("os", "listdir", {directory});
    OwnedRef iterator = require(PyObject_GetIter(names.get()));
    while (OwnedRef name = OwnedRef::steal(PyIter_Next(iterator.get()))) {
        OwnedRef lowered = call_method(name.get(), "lower", {});
        if (!is_true(call_method(lowered.get(), "endswith", {ext}).get())) continue;
        OwnedRef path = os_path("join", {directory, name.get()});
        if (is_true(os_path("isfile", {path.get()}).get())) return path;
    }
    if (PyErr_Occurred()) throw PyErrorSet();
    return str("");
}

OwnedRef copyDirectoryToTemp(Arguments args) {
    OwnedRef temp_root = call_module("tempfile", "gettempdir", {});
    OwnedRef unique = require(PyObject_Str(call_module("uuid", "uuid4", {}).get()));
    OwnedRef temp_directory = os_path("join", {temp_root.get(), unique.get()});
    const bool failed = caught_exception([&] {
        OwnedRef copytree = attr(global("shutil").get(), "copytree");
        OwnedRef options = require(PyDict_New());
        require_status(PyDict_SetItemString(options.get(), "dirs_exist_ok", Py_True));
        call_kw(copytree.get(), {args[0], temp_directory.get()}, options.get());
    });
    if (failed) return str("");
    return temp_directory;
}

}  // namespace

extern const FunctionSpec find_first_file_spec = {
    "find_first_file",
    {"directory", "ext"},
    2,
    "find_first_file(directory, ext)\n"
    "\n"
    "Return the first file with extension = ext in directory or empty string if not exists.",
    find_first_file,
};

extern const FunctionSpec copyDirectoryToTemp_spec = {
    "copyDirectoryToTemp",
    {"directory"},
    1,
    "copyDirectoryToTemp(directory)\n"
    "\n"
    "Return a unic temporary directory with all the content of directory.\n"
    "Return an empty string if a problem occurs.",
    copyDirectoryToTemp,
};

}  // namespace brennic
