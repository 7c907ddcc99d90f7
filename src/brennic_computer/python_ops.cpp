#include "python_ops.hpp"

#include "module_state.hpp"

#include <array>
#include <string>
#include <unordered_map>

namespace brennic {

void raise(PyObject* type, const char* message) {
    PyErr_SetString(type, message);
    throw PyErrorSet();
}

void raise(PyObject* type, PyObject* message) {
    // A one-element tuple keeps the message as the single argument, whatever its type.
    OwnedRef args = tuple({message});
    PyErr_SetObject(type, args.get());
    throw PyErrorSet();
}

PyObject* constant(const char* literal) {
    // Guarded by the interpreter lock; the entries live as long as the process.
    static std::unordered_map<std::string, PyObject*> interned;
    auto found = interned.find(literal);
    if (found != interned.end()) return found->second;
    PyObject* text = PyUnicode_InternFromString(literal);
    if (text == nullptr) throw PyErrorSet();
    interned.emplace(literal, text);
    return text;
}

OwnedRef global(const char* name) {
    OwnedRef key = OwnedRef::borrow(constant(name));
    PyObject* found = PyDict_GetItemWithError(module_namespace(), key.get());
    if (found != nullptr) return OwnedRef::borrow(found);
    if (PyErr_Occurred()) throw PyErrorSet();
    PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
    if (builtins == nullptr) throw PyErrorSet();
    PyObject* value = PyObject_GetAttr(builtins, key.get());
    if (value != nullptr) return OwnedRef::steal(value);
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", key.get());
    }
    throw PyErrorSet();
}

void set_global(const char* name, PyObject* value) {
    OwnedRef key = OwnedRef::borrow(constant(name));
    require_status(PyDict_SetItem(module_namespace(), key.get(), value));
}

OwnedRef call_global(const char* name, std::initializer_list<PyObject*> args) {
    OwnedRef function = global(name);
    return call(function.get(), args);
}

OwnedRef str(const char* text) { return require(PyUnicode_FromString(text)); }

OwnedRef integer(long value) { return require(PyLong_FromLong(value)); }

OwnedRef boolean(bool value) { return OwnedRef::borrow(value ? Py_True : Py_False); }

OwnedRef tuple(std::initializer_list<PyObject*> items) {
    OwnedRef result = require(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t index = 0;
    for (PyObject* item : items) {
        Py_INCREF(item);
        PyTuple_SET_ITEM(result.get(), index++, item);
    }
    return result;
}

OwnedRef attr(PyObject* object, const char* name) {
    return require(PyObject_GetAttr(object, constant(name)));
}

void set_attr(PyObject* object, const char* name, PyObject* value) {
    require_status(PyObject_SetAttr(object, constant(name), value));
}

OwnedRef call(PyObject* callable, std::initializer_list<PyObject*> args) {
    OwnedRef arguments = tuple(args);
    return require(PyObject_Call(callable, arguments.get(), nullptr));
}

OwnedRef call_kw(PyObject* callable, std::initializer_list<PyObject*> args, PyObject* kwargs) {
    OwnedRef arguments = tuple(args);
    return require(PyObject_Call(callable, arguments.get(), kwargs));
}

OwnedRef call_method(PyObject* object, const char* name, std::initializer_list<PyObject*> args) {
    OwnedRef method = attr(object, name);
    return call(method.get(), args);
}

OwnedRef call_module(const char* module, const char* function, std::initializer_list<PyObject*> args) {
    OwnedRef owner = global(module);
    return call_method(owner.get(), function, args);
}

OwnedRef os_path(const char* function, std::initializer_list<PyObject*> args) {
    OwnedRef os = global("os");
    OwnedRef path = attr(os.get(), "path");
    return call_method(path.get(), function, args);
}

bool is_true(PyObject* object) { return require_status(PyObject_IsTrue(object)) == 1; }

bool equals(PyObject* a, PyObject* b) {
    OwnedRef result = require(PyObject_RichCompare(a, b, Py_EQ));
    return is_true(result.get());
}

bool not_equals(PyObject* a, PyObject* b) {
    OwnedRef result = require(PyObject_RichCompare(a, b, Py_NE));
    return is_true(result.get());
}

bool is_instance(PyObject* object, PyObject* cls) {
    return require_status(PyObject_IsInstance(object, cls)) == 1;
}

OwnedRef add(PyObject* a, PyObject* b) { return require(PyNumber_Add(a, b)); }

OwnedRef format(PyObject* object) { return require(PyObject_Format(object, nullptr)); }

OwnedRef join_text(std::initializer_list<PyObject*> parts) {
    OwnedRef pieces = require(PyList_New(0));
    for (PyObject* part : parts) {
        OwnedRef text = PyUnicode_CheckExact(part) ? OwnedRef::borrow(part) : format(part);
        require_status(PyList_Append(pieces.get(), text.get()));
    }
    OwnedRef empty = str("");
    return require(PyUnicode_Join(empty.get(), pieces.get()));
}

namespace {

// Imports `module` with `names` as the from-list and reads each name from it,
// as an import statement does ("cannot import name" for a missing one).
template <std::size_t Count>
std::array<OwnedRef, Count> import_names(const char* module, const std::array<const char*, Count>& names) {
    PyObject* module_name = constant(module);
    OwnedRef fromlist = require(PyTuple_New(Count));
    for (std::size_t i = 0; i < Count; ++i) {
        PyObject* name = constant(names[i]);
        Py_INCREF(name);
        PyTuple_SET_ITEM(fromlist.get(), static_cast<Py_ssize_t>(i), name);
    }
    OwnedRef imported = require(
        PyImport_ImportModuleLevelObject(module_name, module_namespace(), nullptr, fromlist.get(), 0));
    std::array<OwnedRef, Count> values;
    for (std::size_t i = 0; i < Count; ++i) {
        PyObject* name = constant(names[i]);
        PyObject* value = PyObject_GetAttr(imported.get(), name);
        if (value == nullptr) {
            if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_ImportError, "cannot import name '%U' from '%U'", name, module_name);
            }
            throw PyErrorSet();
        }
        values[i] = OwnedRef::steal(value);
    }
    return values;
}

}  // namespace

OwnedRef import_from(const char* module, const char* name) {
    return std::move(import_names<1>(module, {name})[0]);
}

std::pair<OwnedRef, OwnedRef> import_from(const char* module, const char* first, const char* second) {
    auto values = import_names<2>(module, {first, second});
    return {std::move(values[0]), std::move(values[1])};
}

void print(std::initializer_list<PyObject*> args) { call_global("print", args); }

void raise_text(PyObject* type, std::initializer_list<PyObject*> parts) {
    OwnedRef message = join_text(parts);
    raise(type, message.get());
}

bool pending_error_is_exception() {
    return PyErr_ExceptionMatches(PyExc_Exception) != 0;
}

}  // namespace brennic
