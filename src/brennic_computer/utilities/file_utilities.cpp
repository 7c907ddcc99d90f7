#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef find_first_file(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "find_first_file");
}

OwnedRef copyDirectoryToTemp(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "copyDirectoryToTemp");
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
