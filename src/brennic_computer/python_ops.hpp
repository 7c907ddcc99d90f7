// Small building blocks for the module's functions: the runtime's operations
// as a Python script would write them (globals looked up at each use, calls,
// attributes, comparisons, imports), each throwing PyErrorSet on failure.
// Where the operands' exact types are known (CPython), a step is taken
// directly, with exactly the runtime's result.
#pragma once

#include "module_state.hpp"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace brennic {

namespace detail {

#if !defined(PYPY_VERSION)
// An exact str whose characters can be read directly.
inline bool is_plain_text(PyObject* object) { return PyUnicode_CheckExact(object) && PyUnicode_IS_READY(object); }

// Equality of two plain texts, as str's own comparison decides it.
inline bool same_text(PyObject* a, PyObject* b) {
    if (a == b) return true;
    const Py_ssize_t length = PyUnicode_GET_LENGTH(a);
    if (length != PyUnicode_GET_LENGTH(b) || PyUnicode_KIND(a) != PyUnicode_KIND(b)) return false;
    return std::memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b), static_cast<std::size_t>(length) * PyUnicode_KIND(a)) ==
           0;
}

// Types whose own comparison with None gives NotImplemented both ways, so
// that `value == None` is decided by identity.
inline bool compares_to_none_by_identity(PyObject* value) {
    PyTypeObject* type = Py_TYPE(value);
    return type == &PyUnicode_Type || type == &PyLong_Type || type == &PyBool_Type || type == &PyFloat_Type ||
           type == &PyTuple_Type || type == &PyList_Type || type == &PyDict_Type;
}
#endif

bool truth_of(PyObject* object);
bool compare(PyObject* a, PyObject* b, int operation);
OwnedRef missing_item(PyObject* container, PyObject* key);

}  // namespace detail

// --- module namespace ---------------------------------------------------

// The module's current global `name` (module namespace first, then the
// builtins), as a Python global name lookup: NameError when neither has it.
inline OwnedRef global(Text name) {
    if (PyObject* cached = cached_global(name)) return OwnedRef::borrow(cached);
    return require(lookup_global(name));
}

// Assigns the module global `name`.
void set_global(Text name, PyObject* value);

// --- objects ---------------------------------------------------------------

OwnedRef integer(long value);
OwnedRef tuple(std::initializer_list<PyObject*> items);

// `(first, second)`, taking over both references.
inline OwnedRef pair_of(OwnedRef first, OwnedRef second) {
    OwnedRef result = require(PyTuple_New(2));
    PyTuple_SET_ITEM(result.get(), 0, first.release());
    PyTuple_SET_ITEM(result.get(), 1, second.release());
    return result;
}

OwnedRef attr(PyObject* object, Text name);
void set_attr(PyObject* object, Text name, PyObject* value);

// `container[key]`.
inline OwnedRef item(PyObject* container, PyObject* key) {
    if (PyDict_CheckExact(container)) {
        if (PyObject* value = PyDict_GetItemWithError(container, key)) return OwnedRef::borrow(value);
    }
    return detail::missing_item(container, key);
}

#if BRENNIC_GLOBAL_CACHE
namespace detail {
// For a constant key, the value (borrowed) found in the dict whose version
// tag was `version`: tags are unique to one dict in one state, so while a
// dict has that tag it still holds that value under that key.
struct CachedItem {
    std::uint64_t version = 0;
    PyObject* value = nullptr;
};
extern CachedItem cached_items[kInternedCount];
}  // namespace detail

// `container[key]` for a constant key: an exact dict read again unchanged
// gives its value without a lookup.
inline OwnedRef item(PyObject* container, Text key) {
    if (PyDict_CheckExact(container)) {
        detail::CachedItem& cached = detail::cached_items[key.index];
        const std::uint64_t version = reinterpret_cast<PyDictObject*>(container)->ma_version_tag;
        if (cached.version == version) return OwnedRef::borrow(cached.value);
        if (PyObject* value = PyDict_GetItemWithError(container, key)) {
            // Not when the lookup itself ran code that changed the dict.
            if (reinterpret_cast<PyDictObject*>(container)->ma_version_tag == version) cached = {version, value};
            return OwnedRef::borrow(value);
        }
    }
    return detail::missing_item(container, key);
}
#endif

// `callable(args...)`, by the vector calling convention.
template <typename... Args>
OwnedRef call(PyObject* callable, Args... args) {
    PyObject* slots[] = {nullptr, static_cast<PyObject*>(args)...};
    return require(PyObject_Vectorcall(callable, slots + 1, sizeof...(Args) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                       nullptr));
}

// `object.name(args...)`.
template <typename... Args>
OwnedRef call_method(PyObject* object, Text name, Args... args) {
    PyObject* slots[] = {object, static_cast<PyObject*>(args)...};
    return require(PyObject_VectorcallMethod(name, slots, (1 + sizeof...(Args)) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                             nullptr));
}

// A keyword argument of call_with_keywords.
struct Keyword {
    Text name;
    PyObject* value;
};

// `callable(*positional, **keywords)`, the keywords in the order given.
OwnedRef call_with_keywords(PyObject* callable, std::initializer_list<PyObject*> positional,
                            std::initializer_list<Keyword> keywords);

// `name(args...)` with `name` the module global of the moment.
template <typename... Args>
OwnedRef call_global(Text name, Args... args) {
    OwnedRef function = global(name);
    return call(function.get(), args...);
}

// `module.function(args...)` where `module` is the module global of that
// name (os, shutil, tempfile, uuid, json, ...), read at the moment of the call.
template <typename... Args>
OwnedRef call_module(Text module, Text function, Args... args) {
    OwnedRef owner = global(module);
    return call_method(owner.get(), function, args...);
}

// `os.path.function(args...)`, with `os` read from the module namespace.
template <typename... Args>
OwnedRef os_path(Text function, Args... args) {
    OwnedRef os = global(INTERNED("os"));
    OwnedRef path = attr(os.get(), INTERNED("path"));
    return call_method(path.get(), function, args...);
}

// `for item in iterable: body(item)`, where `body` returns false to break.
template <typename Body>
void for_each(PyObject* iterable, Body&& body) {
#if !defined(PYPY_VERSION)
    if (PyList_CheckExact(iterable)) {
        // As a list iterator steps: the size is read again at each step.
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(iterable); ++i) {
            OwnedRef entry = OwnedRef::borrow(PyList_GET_ITEM(iterable, i));
            if (!body(entry.get())) return;
        }
        return;
    }
#endif
    OwnedRef iterator = require(PyObject_GetIter(iterable));
    while (OwnedRef entry = OwnedRef::steal(PyIter_Next(iterator.get()))) {
        if (!body(entry.get())) return;
    }
    if (PyErr_Occurred()) throw PyErrorSet();
}

// The language's truth test.
inline bool is_true(PyObject* object) {
    if (object == Py_True) return true;
    if (object == Py_False || object == Py_None) return false;
    return detail::truth_of(object);
}

// `a == b` and `a != b`, followed by the truth test of the result.
inline bool equals(PyObject* a, PyObject* b) {
#if !defined(PYPY_VERSION)
    if (b == Py_None) {
        if (a == Py_None) return true;
        if (detail::compares_to_none_by_identity(a)) return false;
    } else if (detail::is_plain_text(a) && detail::is_plain_text(b)) {
        return detail::same_text(a, b);
    }
#endif
    return detail::compare(a, b, Py_EQ);
}

inline bool not_equals(PyObject* a, PyObject* b) {
#if !defined(PYPY_VERSION)
    if (b == Py_None) {
        if (a == Py_None) return false;
        if (detail::compares_to_none_by_identity(a)) return true;
    } else if (detail::is_plain_text(a) && detail::is_plain_text(b)) {
        return !detail::same_text(a, b);
    }
#endif
    return detail::compare(a, b, Py_NE);
}

// `value in container`.
bool contains(PyObject* container, PyObject* value);

// `isinstance(object, cls)`.
bool is_instance(PyObject* object, PyObject* cls);

// `a + b`.
OwnedRef add(PyObject* a, PyObject* b);

// `format(object)` (the standard string formatting of a value).
OwnedRef format(PyObject* object);

// Concatenates texts and formatted values into one str.
OwnedRef join_text(std::initializer_list<PyObject*> parts);

#if defined(PYPY_VERSION)
// A loop the module runs as runtime code under PyPy, where each crossing
// between C and the runtime costs more than a loop step: a function compiled
// from Python source on first use, whose globals are the module namespace
// (globals read at each use, nothing added to the namespace). The source
// defines `make()`, which returns the function.
class PythonFunction {
public:
    constexpr explicit PythonFunction(const char* source) noexcept : source_(source) {}

    // The function's result, or its error raised again from here.
    template <typename... Args>
    OwnedRef operator()(Args... args) {
        return result_of(call(get(), args...));
    }

private:
    PyObject* get();  // kept for the process
    static OwnedRef result_of(OwnedRef outcome);

    const char* source_;
    PyObject* function_ = nullptr;
};
#endif

// --- statements ------------------------------------------------------------

// The import statement's first step, `__import__(name, globals, locals,
// fromlist, 0)` with the builtins' `__import__` of the moment; `locals` is
// None inside a function and the module namespace at module level.
OwnedRef import_name(PyObject* name, PyObject* fromlist, PyObject* locals);

// The from-import's second step: `name` of the imported module, else the
// submodule in sys.modules, else the runtime's own ImportError (message with
// the module's location, `name` and `path` attributes).
OwnedRef import_from_module(PyObject* module, PyObject* name);

// `from module import name` inside a function.
OwnedRef import_from(Text module, Text name);

// `from module import first, second`: one import statement for two names.
std::pair<OwnedRef, OwnedRef> import_from(Text module, Text first, Text second);

// `first, second = value`: the runtime's draw (at most one item beyond the
// two) and its messages.
std::pair<OwnedRef, OwnedRef> unpack_pair(PyObject* value);

// `print(*args)` with the built-in `print` (or a replacement in the module namespace).
template <typename... Args>
void print(Args... args) {
    call_global(INTERNED("print"), args...);
}

// Raises `type(message)` where the message is the concatenation of the parts.
[[noreturn]] void raise_text(PyObject* type, std::initializer_list<PyObject*> parts);

// True when the pending Python error is an instance of the `Exception`
// family (the errors a protected block of the module catches).
bool pending_error_is_exception();

// While alive, `exception` is the exception being handled, as inside an
// `except` or `finally` block: sys.exc_info() reports it, and an error raised
// meanwhile takes it as its __context__. The previous one is restored after.
class HandledException {
public:
    explicit HandledException(PyObject* exception) noexcept;
    ~HandledException();
    HandledException(const HandledException&) = delete;
    HandledException& operator=(const HandledException&) = delete;

private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

// Gives the pending error `handled` as its __context__ when it has none yet
// (the chain the runtime makes for an error raised inside a handler).
void chain_to(PyObject* handled) noexcept;

// Runs `handler` with `error` (taken out and normalized) as the exception
// being handled; an error raised by the handler is chained to it.
template <typename Handler>
decltype(auto) while_handling(PendingError& error, Handler&& handler) {
    HandledException handled(error.value());
    try {
        return handler();
    } catch (const PyErrorSet&) {
        chain_to(error.value());
        throw;
    }
}

// `try: body() finally: closing()`: `closing` runs whatever `body` did; an
// error of `closing` replaces the body's one, chained to it.
template <typename Body, typename Closing>
void with_finally(Body&& body, Closing&& closing) {
    try {
        body();
    } catch (const PyErrorSet&) {
        PendingError error;
        error.normalize();
        while_handling(error, closing);
        error.restore();
        throw;
    }
    closing();
}

// A context manager entered as the `with` statement enters it: `__exit__`,
// bound, and the value of `__enter__()` (the `as` target).
struct EnteredContext {
    OwnedRef exit;
    OwnedRef value;
};
EnteredContext enter_context(PyObject* manager);

// `with manager as value: body(value)`: `__enter__` and `__exit__` looked up
// on the manager's type; `__exit__` gets the body's error (the exception
// being handled then) or three Nones. Returns false when `__exit__` swallowed
// an error of the body, whose assignments then never happened.
template <typename Body>
bool with_statement(PyObject* manager, Body&& body) {
    EnteredContext context = enter_context(manager);
    try {
        body(context.value.get());
    } catch (const PyErrorSet&) {
        PendingError error;
        error.normalize();
        const bool swallowed = while_handling(error, [&] {
            auto or_none = [](PyObject* p) { return p != nullptr ? p : Py_None; };
            OwnedRef result = call(context.exit.get(), or_none(error.type()), or_none(error.value()),
                                   or_none(error.traceback()));
            return is_true(result.get());
        });
        if (swallowed) return false;
        error.restore();
        throw;
    }
    call(context.exit.get(), Py_None, Py_None, Py_None);
    return true;
}

// Evaluates `body`; when it raises an error of the `Exception` family the
// error is cleared and `true` returned (the caller then takes its fallback).
// Any other pending error (KeyboardInterrupt, SystemExit) propagates.
template <typename Body>
bool caught_exception(Body&& body) {
    try {
        body();
        return false;
    } catch (const PyErrorSet&) {
        if (!pending_error_is_exception()) throw;
        PyErr_Clear();
        return true;
    }
}

}  // namespace brennic
