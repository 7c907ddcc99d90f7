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
    // Never destroyed: daemon threads may still use it while the process exits.
    static auto& interned = *new std::unordered_map<std::string, PyObject*>();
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

// Raises ImportError(message, name=name, path=path).
[[noreturn]] void raise_import_error(PyObject* message, PyObject* name, PyObject* path) {
    OwnedRef options = require(PyDict_New());
    require_status(PyDict_SetItemString(options.get(), "name", name));
    require_status(PyDict_SetItemString(options.get(), "path", path));
    OwnedRef error = call_kw(PyExc_ImportError, {message}, options.get());
    PyErr_SetObject(PyExc_ImportError, error.get());
    throw PyErrorSet();
}

#if defined(PYPY_VERSION)

// The name of `object`'s type as PyPy's own messages show it.
OwnedRef type_name(PyObject* object) { return attr(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__"); }

// `getattr(object, name)`, empty (no error) when that raises AttributeError.
OwnedRef attr_or_empty(PyObject* object, const char* name) {
    PyObject* value = PyObject_GetAttr(object, constant(name));
    if (value != nullptr) return OwnedRef::steal(value);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrorSet();
    PyErr_Clear();
    return OwnedRef();
}

// `value`, which PyPy requires to be a str here (TypeError otherwise).
PyObject* required_text(PyObject* value) {
    if (!PyUnicode_Check(value)) {
        OwnedRef type = type_name(value);
        PyErr_Format(PyExc_TypeError, "expected str, got %U object", type.get());
        throw PyErrorSet();
    }
    return value;
}

// A name the module does not have, as PyPy's from-import treats it: the
// submodule `<__name__>.<name>` of sys.modules, else an ImportError naming
// the module's `__file__` ("unknown location" without one).
OwnedRef missing_name(PyObject* module, PyObject* name) {
    OwnedRef package = str("<unknown module name>");
    try {
        package = attr(module, "__name__");
        OwnedRef full_name = join_text({required_text(package.get()), constant("."), name});
        PyObject* modules = PySys_GetObject("modules");  // borrowed
        if (modules != nullptr) return require(PyObject_GetItem(modules, full_name.get()));
    } catch (const PyErrorSet&) {
        // Any failure of that lookup means the name is not there.
        PyErr_Clear();
    }
    OwnedRef path = attr_or_empty(module, "__file__");
    if (!path || path.get() == Py_None) path = str("unknown location");
    required_text(name);
    required_text(package.get());
    required_text(path.get());
    bool initializing = false;
    OwnedRef spec = attr_or_empty(module, "__spec__");
    if (spec && spec.get() != Py_None) {
        OwnedRef flag = attr_or_empty(spec.get(), "_initializing");
        initializing = flag && is_true(flag.get());
    }
    OwnedRef message =
        initializing
            ? join_text({constant("cannot import name '"), name, constant("' from partially initialized module '"),
                         package.get(), constant("' (most likely due to a circular import) ("), path.get(),
                         constant(")")})
            : join_text({constant("cannot import name '"), name, constant("' from '"), package.get(), constant("' ("),
                         path.get(), constant(")")});
    raise_import_error(message.get(), package.get(), path.get());
}

#else

// `module.__spec__._initializing`, any failure taken as false.
bool spec_initializing(PyObject* module) {
    OwnedRef spec = OwnedRef::steal(PyObject_GetAttr(module, constant("__spec__")));
    if (spec) {
        OwnedRef flag = OwnedRef::steal(PyObject_GetAttr(spec.get(), constant("_initializing")));
        if (flag) {
            const int initializing = PyObject_IsTrue(flag.get());
            if (initializing >= 0) return initializing == 1;
        }
    }
    PyErr_Clear();
    return false;
}

// A name the module does not have, as CPython's from-import treats it: the
// submodule `<__name__>.<name>` of sys.modules, else an ImportError naming
// the module's file (a str `__file__` of a module object) when it has one.
OwnedRef missing_name(PyObject* module, PyObject* name) {
    OwnedRef package = OwnedRef::steal(PyObject_GetAttr(module, constant("__name__")));
    if (!package || !PyUnicode_Check(package.get())) {
        PyErr_Clear();
        package = OwnedRef();
    }
    if (package) {
        OwnedRef full_name = require(PyUnicode_FromFormat("%U.%U", package.get(), name));
        PyObject* submodule = PyImport_GetModule(full_name.get());
        if (submodule != nullptr) return OwnedRef::steal(submodule);
        if (PyErr_Occurred()) throw PyErrorSet();
    }
    OwnedRef path;
    if (PyModule_Check(module)) {
        PyObject* file = PyDict_GetItemWithError(PyModule_GetDict(module), constant("__file__"));  // borrowed
        if (file != nullptr && PyUnicode_Check(file)) path = OwnedRef::borrow(file);
    }
    PyErr_Clear();
    OwnedRef shown = package ? package : str("<unknown module name>");
    OwnedRef message;
    if (!path) {
        message = require(
            PyUnicode_FromFormat("cannot import name %R from %R (unknown location)", name, shown.get()));
    } else if (spec_initializing(module)) {
        message = require(PyUnicode_FromFormat(
            "cannot import name %R from partially initialized module %R (most likely due to a circular import) (%S)",
            name, shown.get(), path.get()));
    } else {
        message = require(PyUnicode_FromFormat("cannot import name %R from %R (%S)", name, shown.get(), path.get()));
    }
    raise_import_error(message.get(), package ? package.get() : Py_None, path ? path.get() : Py_None);
}

#endif

// `from module import names...` inside a function: one import, then each
// name in order.
template <std::size_t Count>
std::array<OwnedRef, Count> import_names(const char* module, const std::array<const char*, Count>& names) {
    OwnedRef fromlist = require(PyTuple_New(Count));
    for (std::size_t i = 0; i < Count; ++i) {
        PyObject* name = constant(names[i]);
        Py_INCREF(name);
        PyTuple_SET_ITEM(fromlist.get(), static_cast<Py_ssize_t>(i), name);
    }
    OwnedRef imported = import_name(constant(module), fromlist.get(), Py_None);
    std::array<OwnedRef, Count> values;
    for (std::size_t i = 0; i < Count; ++i) values[i] = import_from_module(imported.get(), constant(names[i]));
    return values;
}

// The special method `name` as a statement looks it up: in the dicts of the
// type's MRO, not on the instance; empty when no class defines it.
OwnedRef special_method(PyObject* object, const char* name) {
    OwnedRef mro = attr(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__mro__");
    OwnedRef classes = require(PyObject_GetIter(mro.get()));
    while (OwnedRef cls = OwnedRef::steal(PyIter_Next(classes.get()))) {
        OwnedRef namespace_of_class = attr(cls.get(), "__dict__");
        PyObject* found = PyObject_GetItem(namespace_of_class.get(), constant(name));
        if (found != nullptr) return OwnedRef::steal(found);
        if (!PyErr_ExceptionMatches(PyExc_KeyError)) throw PyErrorSet();
        PyErr_Clear();
    }
    if (PyErr_Occurred()) throw PyErrorSet();
    return OwnedRef();
}

// `method` found by special_method, bound to `object` as attribute access binds it.
OwnedRef bind(PyObject* method, PyObject* object) {
    OwnedRef getter = special_method(method, "__get__");
    if (!getter) return OwnedRef::borrow(method);
    return call(getter.get(), {method, object, reinterpret_cast<PyObject*>(Py_TYPE(object))});
}

}  // namespace

OwnedRef import_name(PyObject* name, PyObject* fromlist, PyObject* locals) {
    PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
    if (builtins == nullptr) throw PyErrorSet();
    PyObject* found = PyDict_GetItemWithError(PyModule_GetDict(builtins), constant("__import__"));  // borrowed
    if (found == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "__import__ not found");
        throw PyErrorSet();
    }
    OwnedRef import_function = OwnedRef::borrow(found);
    OwnedRef level = integer(0);
    return call(import_function.get(), {name, module_namespace(), locals, fromlist, level.get()});
}

OwnedRef import_from_module(PyObject* module, PyObject* name) {
    PyObject* value = PyObject_GetAttr(module, name);
    if (value != nullptr) return OwnedRef::steal(value);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrorSet();
    PyErr_Clear();
    return missing_name(module, name);
}

OwnedRef import_from(const char* module, const char* name) {
    return std::move(import_names<1>(module, {name})[0]);
}

std::pair<OwnedRef, OwnedRef> import_from(const char* module, const char* first, const char* second) {
    auto values = import_names<2>(module, {first, second});
    return {std::move(values[0]), std::move(values[1])};
}

std::pair<OwnedRef, OwnedRef> unpack_pair(PyObject* value) {
    OwnedRef items[2];
    try {
        PyObject* iterator = PyObject_GetIter(value);
        if (iterator == nullptr) {
#if !defined(PYPY_VERSION)
            if (PyErr_ExceptionMatches(PyExc_TypeError) && Py_TYPE(value)->tp_iter == nullptr &&
                !PySequence_Check(value)) {
                PyErr_Clear();
                PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object", Py_TYPE(value)->tp_name);
            }
#endif
            throw PyErrorSet();
        }
        OwnedRef items_left = OwnedRef::steal(iterator);
        for (Py_ssize_t count = 0; count < 2; ++count) {
            PyObject* item = PyIter_Next(items_left.get());
            if (item == nullptr) {
                if (!PyErr_Occurred()) {
                    PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %d, got %zd)", 2, count);
                }
                throw PyErrorSet();
            }
            items[count] = OwnedRef::steal(item);
        }
        // One more draw, no further: an endless iterator is refused, not exhausted.
        PyObject* extra = PyIter_Next(items_left.get());
        if (extra != nullptr) {
            Py_DECREF(extra);
            PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %d)", 2);
        }
        if (PyErr_Occurred()) throw PyErrorSet();
    } catch (const PyErrorSet&) {
#if defined(PYPY_VERSION)
        // PyPy reports any TypeError of the draw as a value it cannot unpack.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            OwnedRef type = type_name(value);
            PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %U object", type.get());
        }
#endif
        throw;
    }
    return {std::move(items[0]), std::move(items[1])};
}

EnteredContext enter_context(PyObject* manager) {
    OwnedRef enter = special_method(manager, "__enter__");
#if defined(PYPY_VERSION)
    OwnedRef exit = special_method(manager, "__exit__");
    if (!enter || !exit) {
        OwnedRef type = type_name(manager);
        PyErr_Format(PyExc_AttributeError,
                     "'%U' object is not a context manager (no __enter__/__exit__ method)", type.get());
        throw PyErrorSet();
    }
    EnteredContext context;
    context.exit = bind(exit.get(), manager);
    context.value = call(bind(enter.get(), manager).get(), {});
#else
    if (!enter) raise(PyExc_AttributeError, constant("__enter__"));
    OwnedRef bound_enter = bind(enter.get(), manager);
    OwnedRef exit = special_method(manager, "__exit__");
    if (!exit) raise(PyExc_AttributeError, constant("__exit__"));
    EnteredContext context;
    context.exit = bind(exit.get(), manager);
    context.value = call(bound_enter.get(), {});
#endif
    return context;
}

void print(std::initializer_list<PyObject*> args) { call_global("print", args); }

void raise_text(PyObject* type, std::initializer_list<PyObject*> parts) {
    OwnedRef message = join_text(parts);
    raise(type, message.get());
}

bool pending_error_is_exception() {
    return PyErr_ExceptionMatches(PyExc_Exception) != 0;
}

HandledException::HandledException(PyObject* exception) noexcept {
    PyErr_GetExcInfo(&type_, &value_, &traceback_);
    if (exception == nullptr) return;
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception));
    Py_INCREF(type);
    Py_INCREF(exception);
    PyErr_SetExcInfo(type, exception, PyException_GetTraceback(exception));  // steals all three
}

HandledException::~HandledException() {
    if (!cleanup_may_call_python()) return;
    PyErr_SetExcInfo(type_, value_, traceback_);  // steals the saved references
}

void chain_to(PyObject* handled) noexcept {
    if (handled == nullptr) return;
    PendingError raised;
    raised.normalize();
    PyObject* value = raised.value();
    if (value != nullptr && value != handled) {
        PyObject* context = PyException_GetContext(value);  // new reference
        if (context == nullptr) {
            Py_INCREF(handled);
            PyException_SetContext(value, handled);  // steals
        }
        Py_XDECREF(context);
    }
    raised.restore();
}

}  // namespace brennic
