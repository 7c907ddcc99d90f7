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
// `ext` when it is a str of ASCII characters, which an ASCII name can be
// tested against byte by byte; empty otherwise.
struct AsciiSuffix {
    const char* characters = nullptr;
    Py_ssize_t length = -1;

    explicit AsciiSuffix(PyObject* ext) {
        // str.endswith reads a str subclass's characters as they are.
        if (PyUnicode_Check(ext) && PyUnicode_IS_READY(ext) && PyUnicode_IS_ASCII(ext)) {
            characters = static_cast<const char*>(PyUnicode_DATA(ext));
            length = PyUnicode_GET_LENGTH(ext);
        }
    }

    // `name.lower().endswith(ext)` for an exact ASCII str `name`, which
    // lowers letter by letter, A-Z to a-z.
    bool ends(PyObject* name) const {
        const Py_ssize_t name_length = PyUnicode_GET_LENGTH(name);
        if (length > name_length) return false;
        const char* tail = static_cast<const char*>(PyUnicode_DATA(name)) + (name_length - length);
        for (Py_ssize_t i = length - 1; i >= 0; --i) {
            const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
            if (c != characters[i]) return false;
        }
        return true;
    }
};

bool is_ascii_text(PyObject* name) {
    return PyUnicode_CheckExact(name) && PyUnicode_IS_READY(name) && PyUnicode_IS_ASCII(name);
}

// `name.lower().endswith(ext)`, as the runtime runs it.
bool lowered_ends_with(PyObject* name, PyObject* ext) {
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
    const AsciiSuffix suffix(ext);
    // An ASCII name that the suffix test rejects runs no Python code: the
    // listing needs no reference to it.
    auto rejected = [&](PyObject* name) { return suffix.characters != nullptr && is_ascii_text(name) && !suffix.ends(name); };
    OwnedRef found;
    auto visit = [&](PyObject* name) {
        if (rejected(name)) return true;
        if ((suffix.characters == nullptr || !is_ascii_text(name)) && !lowered_ends_with(name, ext)) return true;
        OwnedRef path = os_path(INTERNED("join"), directory, name);
        if (!is_true(os_path(INTERNED("isfile"), path.get()).get())) return true;
        found = std::move(path);
        return false;
    };
    if (PyList_CheckExact(names.get())) {
        // As a list iterator steps: the size is read again at each step.
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(names.get()); ++i) {
            PyObject* name = PyList_GET_ITEM(names.get(), i);
            if (rejected(name)) continue;
            OwnedRef held = OwnedRef::borrow(name);
            if (!visit(held.get())) break;
        }
    } else {
        for_each(names.get(), visit);
    }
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
