#include "../functions.hpp"
#include "../path_rules.hpp"
#include "../python_ops.hpp"

#include <cstring>

namespace brennic {
namespace {

#if defined(PYPY_VERSION)
PythonFunction find_first_file_loop(R"(
def make():
    def find_first_file(directory, ext):
        for f in os.listdir(directory):
            if f.lower().endswith(ext):
                path = os.path.join(directory, f)
                if os.path.isfile(path):
                    return path
        return ''
    return find_first_file
)");
#else
// `name.lower().endswith(ext)`.
bool lowered_ends_with(PyObject* name, PyObject* ext) {
    // An ASCII str lowers letter by letter, A-Z to a-z; an ext that is not
    // ASCII can then only match when it is empty.
    if (PyUnicode_CheckExact(name) && PyUnicode_IS_READY(name) && PyUnicode_IS_ASCII(name) && PyUnicode_Check(ext) &&
        PyUnicode_IS_READY(ext)) {
        const Py_ssize_t suffix_length = PyUnicode_GET_LENGTH(ext);
        if (suffix_length == 0) return true;
        const Py_ssize_t length = PyUnicode_GET_LENGTH(name);
        if (!PyUnicode_IS_ASCII(ext) || suffix_length > length) return false;
        const char* tail = static_cast<const char*>(PyUnicode_DATA(name)) + (length - suffix_length);
        const char* suffix = static_cast<const char*>(PyUnicode_DATA(ext));
        for (Py_ssize_t i = 0; i < suffix_length; ++i) {
            const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
            if (c != suffix[i]) return false;
        }
        return true;
    }
    OwnedRef lowered = call_method(name, INTERNED("lower"));
    return is_true(call_method(lowered.get(), INTERNED("endswith"), ext).get());
}
#endif

}  // namespace

OwnedRef published::find_first_file(Arguments args) {
    PyObject* directory = args[0];
    PyObject* ext = args[1];
#if defined(PYPY_VERSION)
    return find_first_file_loop(directory, ext);
#else
    OwnedRef names = call_module(INTERNED("os"), INTERNED("listdir"), directory);
    OwnedRef found;
    for_each(names.get(), [&](PyObject* name) {
        if (!lowered_ends_with(name, ext)) return true;
        OwnedRef path = os_path(INTERNED("join"), directory, name);
        if (!is_true(os_path(INTERNED("isfile"), path.get()).get())) return true;
        found = std::move(path);
        return false;
    });
    return found ? std::move(found) : OwnedRef::borrow(INTERNED(""));
#endif
}

OwnedRef published::copyDirectoryToTemp(Arguments args) {
    OwnedRef temp_directory = new_sandbox_path();
    const bool failed = caught_exception([&] {
        OwnedRef copytree = attr(global(INTERNED("shutil")).get(), INTERNED("copytree"));
        call_with_keywords(copytree.get(), {args[0], temp_directory.get()}, {{INTERNED("dirs_exist_ok"), Py_True}});
    });
    if (failed) return OwnedRef::borrow(INTERNED(""));
    return temp_directory;
}

}  // namespace brennic
