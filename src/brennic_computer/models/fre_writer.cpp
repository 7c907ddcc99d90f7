#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef writeFreFile(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "writeFreFile");
}

}  // namespace

extern const FunctionSpec writeFreFile_spec = {
    "writeFreFile",
    {"tarnel", "tarnelFilename"},
    2,
    "writeFreFile(tarnel, tarnelFilename)\n"
    "\n"
    "Write the fre file corresponding to the tarnel in the directory with respect of the settings.",
    writeFreFile,
};

}  // namespace brennic
