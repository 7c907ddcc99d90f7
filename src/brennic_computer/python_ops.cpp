/*
 * Implements the out-of-line helpers of python_ops.hpp. Each helper reports a failure by throwing
 * PyErrorSet with the Python error left pending, so callers keep every reference in an OwnedRef.
 * make_interned_texts fills the interned_texts table from the packed constant texts. The other
 * helpers build objects, make calls, compare values, import names, unpack pairs, enter context
 * managers and set the exception being handled. Where CPython and PyPy word errors differ,
 * separate branches give each runtime's own messages. Under PyPy, loops compiled from Python
 * source hand their errors back as a marked pair, which result_of raises again.
 */
#include "python_ops.hpp"

#include "module_state.hpp"

#include <array>
#include <cstring>

namespace brennic {

// One interned str per entry of kInternedTexts, at the same index; a slot stays null until
// make_interned_texts fills it.
PyObject* interned_texts[kInternedCount];

namespace {

// Compile-time check that each text maps back to its own position under interned_index; a repeated
// text resolves to the other position and stops the build.
constexpr bool texts_are_unique() {
    for (std::size_t i = 0; i < kInternedCount; ++i) {
        if (interned_index(kInternedTexts[i]) != i) return false;
    }
    return true;
}
static_assert(texts_are_unique(), "a text appears twice in kInternedTexts");

}  // namespace

// All texts stored end to end; as make_interned_texts reads it, entry i runs from the previous
// entry's end (0 for the first) up to ends[i], so texts "ab" and "cde" give ends 2 and 5, and the
// second entry starts at 2 with length 3.
constexpr PackedTexts kPackedTexts = pack_texts();

void make_interned_texts() {
    std::size_t start = 0;
    // start moves to ends[i] in the loop header, so a slot skipped by continue still advances
    // start to the next entry's beginning.
    for (std::size_t i = 0; i < kInternedCount; start = kPackedTexts.ends[i++]) {
        if (interned_texts[i] != nullptr) continue;  // made by an earlier, failed exec
        PyObject* text = PyUnicode_FromStringAndSize(kPackedTexts.characters + start,
                                                     static_cast<Py_ssize_t>(kPackedTexts.ends[i] - start));
        if (text == nullptr) throw PyErrorSet();
        // Interning may swap in an equal str that is already interned and hand its reference over,
        // so the slot holds whatever object comes back.
        PyUnicode_InternInPlace(&text);
        interned_texts[i] = text;
    }
}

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

void set_global(Text name, PyObject* value) { require_status(PyDict_SetItem(module_namespace(), name, value)); }

OwnedRef integer(long value) { return require(PyLong_FromLong(value)); }

OwnedRef tuple(std::initializer_list<PyObject*> items) {
    OwnedRef result = require(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t index = 0;
    for (PyObject* item : items) {
        // PyTuple_SET_ITEM steals a reference, so each item is increfed first and the caller keeps
        // its own; items must not be null.
        Py_INCREF(item);
        PyTuple_SET_ITEM(result.get(), index++, item);
    }
    return result;
}

OwnedRef attr(PyObject* object, Text name) { return require(PyObject_GetAttr(object, name)); }

void set_attr(PyObject* object, Text name, PyObject* value) {
    require_status(PyObject_SetAttr(object, name, value));
}

#if BRENNIC_GLOBAL_CACHE
detail::CachedItem detail::cached_items[kInternedCount];
#endif

// Reached when the fast exact-dict lookup found nothing or the container is not an exact dict.
OwnedRef detail::missing_item(PyObject* container, PyObject* key) {
    // An error already pending means the dict lookup itself failed, for instance on an unhashable
    // key, and that error is kept.
    if (PyErr_Occurred()) throw PyErrorSet();
    // An exact dict without the key raises KeyError with the key as its single argument, even when
    // the key is a tuple, as dict subscription does.
    if (PyDict_CheckExact(container)) raise(PyExc_KeyError, key);
    // Other containers go through the full subscription protocol, including __getitem__ and
    // __missing__ of dict subclasses.
    return require(PyObject_GetItem(container, key));
}

OwnedRef call_with_keywords(PyObject* callable, std::initializer_list<PyObject*> positional,
                            std::initializer_list<Keyword> keywords) {
    // Positional and keyword values together must fit these four slots.
    constexpr std::size_t kMaxArguments = 4;
    // Slot 0 stays free so that PY_VECTORCALL_ARGUMENTS_OFFSET lets the callee use it, for
    // instance to place a bound self without copying the arguments.
    PyObject* slots[1 + kMaxArguments] = {};
    std::size_t count = 0;
    for (PyObject* argument : positional) slots[1 + count++] = argument;
    OwnedRef names = require(PyTuple_New(static_cast<Py_ssize_t>(keywords.size())));
    Py_ssize_t index = 0;
    for (const Keyword& keyword : keywords) {
        // Keyword values follow the positionals in the same array and match the names tuple by
        // position; the count passed covers only the positionals.
        slots[1 + count++] = keyword.value;
        Py_INCREF(keyword.name.get());
        PyTuple_SET_ITEM(names.get(), index++, keyword.name.get());
    }
    return require(PyObject_Vectorcall(callable, slots + 1, positional.size() | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                       names.get()));
}

// PyObject_IsTrue gives 1, 0 or -1; -1 becomes PyErrorSet, so only 1 counts as true.
bool detail::truth_of(PyObject* object) { return require_status(PyObject_IsTrue(object)) == 1; }

bool detail::compare(PyObject* a, PyObject* b, int operation) {
    // The comparison's result object, which need not be a bool, goes through the full truth test.
    OwnedRef result = require(PyObject_RichCompare(a, b, operation));
    return is_true(result.get());
}

bool contains(PyObject* container, PyObject* value) {
#if !defined(PYPY_VERSION)
    // The fast path needs CPython internals, an exact list and a ready exact str needle; anything
    // else uses PySequence_Contains.
    if (PyList_CheckExact(container) && detail::is_plain_text(value)) {
        // list.__contains__: each item `is` value or `==` value, in order; the
        // size is read again at each step, as the list may change meanwhile.
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
            PyObject* entry = PyList_GET_ITEM(container, i);
            if (entry == value) return true;
            if (detail::is_plain_text(entry)) {
                if (detail::same_text(entry, value)) return true;
                continue;
            }
            // The entry is held during the comparison, which may run Python code that removes it
            // from the list and would otherwise free it mid-call.
            OwnedRef held = OwnedRef::borrow(entry);
            if (require_status(PyObject_RichCompareBool(held.get(), value, Py_EQ)) == 1) return true;
        }
        return false;
    }
#endif
    return require_status(PySequence_Contains(container, value)) == 1;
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
    return require(PyUnicode_Join(INTERNED(""), pieces.get()));
}

#if defined(PYPY_VERSION)
namespace {

// The compiled loops hand an error back as `(failed, error)` instead of
// raising it, with their own frames taken out of its traceback: PyPy 7.3
// keeps alive every frame of an error that C code takes out (PyErr_Fetch)
// and puts back, with the frames below it, and so the whole thread of a
// solver run that failed in a loop.
constexpr const char* kHandBackSource = R"(
failed = object()
def handing_back(function):
    def run(*args):
        try:
            return function(*args)
        except BaseException as error:
            error.__traceback__ = error.__traceback__.tb_next.tb_next
            return failed, error
    return run
)";

PyObject* hand_back = nullptr;  // handing_back()
PyObject* failed = nullptr;     // the marker of a handed-back error

// Runs Python source in a namespace of its own; returns that namespace.
OwnedRef run_source(const char* source) {
    OwnedRef code = require(Py_CompileString(source, "<brennic_core>", Py_file_input));
    OwnedRef scratch = require(PyDict_New());
    // Setting __builtins__ gives the compiled code the builtins inside its fresh namespace.
    PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
    if (builtins == nullptr) throw PyErrorSet();
    require_status(PyDict_SetItemString(scratch.get(), "__builtins__", builtins));
    require(PyEval_EvalCode(code.get(), scratch.get(), scratch.get()));
    return scratch;
}

}  // namespace

PyObject* PythonFunction::get() {
    if (function_ != nullptr) return function_;
    // The hand-back wrapper and its marker are made once, on first use of any PythonFunction, and
    // kept for the process.
    if (hand_back == nullptr) {
        OwnedRef names = run_source(kHandBackSource);
        OwnedRef marker = item(names.get(), INTERNED("failed"));
        hand_back = item(names.get(), INTERNED("handing_back")).release();
        failed = marker.release();
    }
    // The source runs in a scratch namespace only to obtain make; make's code object is then
    // reused.
    OwnedRef maker = item(run_source(source_).get(), INTERNED("make"));
    // The same code again, with the module namespace as its globals.
    OwnedRef in_module = call(reinterpret_cast<PyObject*>(Py_TYPE(maker.get())), PyFunction_GetCode(maker.get()),
                              module_namespace());
    // make() produces the loop function, which now reads its globals from the module namespace.
    OwnedRef function = call(in_module.get());
    // The Python code run above may have re-entered get() and set function_ already; only the
    // first wrapped function is stored, and a later one is dropped.
    if (function_ == nullptr) function_ = call(hand_back, function.get()).release();
    return function_;
}

OwnedRef PythonFunction::result_of(OwnedRef outcome) {
    PyObject* result = outcome.get();
    // The marker is recognised by identity, so a function that really returns a 2-tuple passes
    // through unchanged.
    if (PyTuple_CheckExact(result) && PyTuple_GET_SIZE(result) == 2 && PyTuple_GET_ITEM(result, 0) == failed) {
        PyObject* error = PyTuple_GET_ITEM(result, 1);
        // The same exception instance becomes the pending error again.
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        throw PyErrorSet();
    }
    return outcome;
}
#endif

namespace {

// Raises ImportError(message, name=name, path=path).
[[noreturn]] void raise_import_error(PyObject* message, PyObject* name, PyObject* path) {
    // The ImportError instance is built with its name and path keywords first and then set
    // directly as the pending error, so those attributes survive.
    OwnedRef error = call_with_keywords(PyExc_ImportError, {message},
                                        {{INTERNED("name"), name}, {INTERNED("path"), path}});
    PyErr_SetObject(PyExc_ImportError, error.get());
    throw PyErrorSet();
}

#if defined(PYPY_VERSION)

// The name of `object`'s type as PyPy's own messages show it.
OwnedRef type_name(PyObject* object) {
    return attr(reinterpret_cast<PyObject*>(Py_TYPE(object)), INTERNED("__name__"));
}

// `getattr(object, name)`, empty (no error) when that raises AttributeError.
OwnedRef attr_or_empty(PyObject* object, Text name) {
    PyObject* value = PyObject_GetAttr(object, name);
    if (value != nullptr) return OwnedRef::steal(value);
    // Only AttributeError means absent; any other error of the lookup propagates.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrorSet();
    PyErr_Clear();
    return OwnedRef();
}

// `value`, which PyPy requires to be a str here (TypeError otherwise).
PyObject* required_text(PyObject* value) {
    // PyUnicode_Check accepts str subclasses; the message names the offending type, as in
    // "expected str, got int object".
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
    // The placeholder appears in the message when __name__ cannot be read.
    OwnedRef package = OwnedRef::borrow(INTERNED("<unknown module name>"));
    try {
        package = attr(module, INTERNED("__name__"));
        // package is assigned before this check, so a non-str __name__ stays in it and ends in the
        // TypeError of the later check instead of an ImportError.
        OwnedRef full_name = join_text({required_text(package.get()), INTERNED("."), name});
        PyObject* modules = PySys_GetObject("modules");  // borrowed
        // A missing sys.modules entry raises KeyError, which the handler below clears like any
        // other failure of this lookup.
        if (modules != nullptr) return require(PyObject_GetItem(modules, full_name.get()));
    } catch (const PyErrorSet&) {
        // Any failure of that lookup means the name is not there.
        PyErr_Clear();
    }
    OwnedRef path = attr_or_empty(module, INTERNED("__file__"));
    // A missing or None __file__ shows as "unknown location"; any other non-str value fails the
    // check below.
    if (!path || path.get() == Py_None) path = OwnedRef::borrow(INTERNED("unknown location"));
    // The three checks run in this order, so a bad name is reported before a bad module name or
    // path.
    required_text(name);
    required_text(package.get());
    required_text(path.get());
    bool initializing = false;
    OwnedRef spec = attr_or_empty(module, INTERNED("__spec__"));
    if (spec && spec.get() != Py_None) {
        OwnedRef flag = attr_or_empty(spec.get(), INTERNED("_initializing"));
        // _initializing goes through the full truth test, whose own error propagates.
        initializing = flag && is_true(flag.get());
    }
    // For name "x" from module "pkg" with file "pkg.py", the second form gives "cannot import name
    // 'x' from 'pkg' (pkg.py)".
    OwnedRef message =
        initializing
            ? join_text({INTERNED("cannot import name '"), name, INTERNED("' from partially initialized module '"),
                         package.get(), INTERNED("' (most likely due to a circular import) ("), path.get(),
                         INTERNED(")")})
            : join_text({INTERNED("cannot import name '"), name, INTERNED("' from '"), package.get(),
                         INTERNED("' ("), path.get(), INTERNED(")")});
    raise_import_error(message.get(), package.get(), path.get());
}

#else

// `module.__spec__._initializing`, any failure taken as false.
bool spec_initializing(PyObject* module) {
    // Errors of both attribute reads and of the truth test are all cleared below and count as not
    // initializing.
    OwnedRef spec = OwnedRef::steal(PyObject_GetAttr(module, INTERNED("__spec__")));
    if (spec) {
        OwnedRef flag = OwnedRef::steal(PyObject_GetAttr(spec.get(), INTERNED("_initializing")));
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
    OwnedRef package = OwnedRef::steal(PyObject_GetAttr(module, INTERNED("__name__")));
    // A missing or non-str __name__ leaves package empty with its error cleared, and then no
    // submodule lookup is tried.
    if (!package || !PyUnicode_Check(package.get())) {
        PyErr_Clear();
        package = OwnedRef();
    }
    if (package) {
        OwnedRef full_name = require(PyUnicode_FromFormat("%U.%U", package.get(), name));
        // PyImport_GetModule returns a new reference; it returns null with an error only when the
        // lookup failed, not when the module is merely absent.
        PyObject* submodule = PyImport_GetModule(full_name.get());
        if (submodule != nullptr) return OwnedRef::steal(submodule);
        if (PyErr_Occurred()) throw PyErrorSet();
    }
    OwnedRef path;
    if (PyModule_Check(module)) {
        // Only a real module's dict is read for __file__, and only a str value counts as a path.
        PyObject* file = PyDict_GetItemWithError(PyModule_GetDict(module), INTERNED("__file__"));  // borrowed
        if (file != nullptr && PyUnicode_Check(file)) path = OwnedRef::borrow(file);
    }
    // Clears any lookup error of PyDict_GetItemWithError so that the message is built with no
    // error pending.
    PyErr_Clear();
    OwnedRef shown = package ? package : OwnedRef::borrow(INTERNED("<unknown module name>"));
    OwnedRef message;
    // Without a path the circular-import wording is never chosen; %R quotes, giving "cannot import
    // name 'x' from 'pkg' (unknown location)".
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
    // The name and path attributes are None when __name__ or __file__ could not be used.
    raise_import_error(message.get(), package ? package.get() : Py_None, path ? path.get() : Py_None);
}

#endif

// `from module import names...` inside a function: one import, then each
// name in order.
template <std::size_t Count>
std::array<OwnedRef, Count> import_names(Text module, const std::array<Text, Count>& names) {
    // The fromlist holds every requested name, so __import__ returns the named module itself
    // rather than its top-level package.
    OwnedRef fromlist = require(PyTuple_New(Count));
    for (std::size_t i = 0; i < Count; ++i) {
        Py_INCREF(names[i].get());
        PyTuple_SET_ITEM(fromlist.get(), static_cast<Py_ssize_t>(i), names[i].get());
    }
    OwnedRef imported = import_name(module, fromlist.get(), Py_None);
    std::array<OwnedRef, Count> values;
    // Names are taken in order; the first missing one throws, and the rest are not looked up.
    for (std::size_t i = 0; i < Count; ++i) values[i] = import_from_module(imported.get(), names[i]);
    return values;
}

// The special method `name` as a statement looks it up: in the dicts of the
// type's MRO, not on the instance; empty when no class defines it.
OwnedRef special_method(PyObject* object, Text name) {
    // The lookup follows type(object).__mro__, so an attribute set on the instance itself is never
    // found.
    OwnedRef mro = attr(reinterpret_cast<PyObject*>(Py_TYPE(object)), INTERNED("__mro__"));
    OwnedRef classes = require(PyObject_GetIter(mro.get()));
    while (OwnedRef cls = OwnedRef::steal(PyIter_Next(classes.get()))) {
        OwnedRef namespace_of_class = attr(cls.get(), INTERNED("__dict__"));
        // A class __dict__ is read by subscription, so absence shows as KeyError rather than as
        // null without an error.
        PyObject* found = PyObject_GetItem(namespace_of_class.get(), name);
        if (found != nullptr) return OwnedRef::steal(found);
        if (!PyErr_ExceptionMatches(PyExc_KeyError)) throw PyErrorSet();
        PyErr_Clear();
    }
    // PyIter_Next ends the loop both on exhaustion and on error; only a pending error tells the
    // two apart.
    if (PyErr_Occurred()) throw PyErrorSet();
    return OwnedRef();
}

// `method` found by special_method, bound to `object` as attribute access binds it.
OwnedRef bind(PyObject* method, PyObject* object) {
    // A method whose type has no __get__ is returned as it is; a plain function becomes a method
    // bound to object through __get__(object, type(object)).
    OwnedRef getter = special_method(method, INTERNED("__get__"));
    if (!getter) return OwnedRef::borrow(method);
    return call(getter.get(), method, object, reinterpret_cast<PyObject*>(Py_TYPE(object)));
}

}  // namespace

OwnedRef import_name(PyObject* name, PyObject* fromlist, PyObject* locals) {
    // __import__ is read from builtins on every call, so a replacement installed there takes
    // effect.
    PyObject* builtins = PyImport_AddModule("builtins");  // borrowed
    if (builtins == nullptr) throw PyErrorSet();
    PyObject* found = PyDict_GetItemWithError(PyModule_GetDict(builtins), INTERNED("__import__"));  // borrowed
    if (found == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "__import__ not found");
        throw PyErrorSet();
    }
    // Held as an owned reference, since the call may replace builtins.__import__ and drop the
    // dict's own reference.
    OwnedRef import_function = OwnedRef::borrow(found);
    // Level 0 makes the import absolute, and the module namespace is passed as its globals.
    OwnedRef level = integer(0);
    return call(import_function.get(), name, module_namespace(), locals, fromlist, level.get());
}

OwnedRef import_from_module(PyObject* module, PyObject* name) {
    PyObject* value = PyObject_GetAttr(module, name);
    if (value != nullptr) return OwnedRef::steal(value);
    // Only AttributeError falls through to the submodule and ImportError path; other errors
    // propagate.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrorSet();
    PyErr_Clear();
    return missing_name(module, name);
}

OwnedRef import_from(Text module, Text name) { return std::move(import_names<1>(module, {name})[0]); }

std::pair<OwnedRef, OwnedRef> import_from(Text module, Text first, Text second) {
    auto values = import_names<2>(module, {first, second});
    return {std::move(values[0]), std::move(values[1])};
}

std::pair<OwnedRef, OwnedRef> unpack_pair(PyObject* value) {
    OwnedRef items[2];
    try {
        PyObject* iterator = PyObject_GetIter(value);
        if (iterator == nullptr) {
#if !defined(PYPY_VERSION)
            // Only a TypeError for a type that is neither iterable nor a sequence gets CPython's
            // unpack wording; other GetIter errors are kept.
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
                    // A pending error means the iterator itself failed; otherwise there were too
                    // few items, so a one-element list gives "expected 2, got 1".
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
        // Covers both the too-many error just set and an error raised by the third draw.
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
    OwnedRef enter = special_method(manager, INTERNED("__enter__"));
#if defined(PYPY_VERSION)
    OwnedRef exit = special_method(manager, INTERNED("__exit__"));
    // PyPy looks up both methods before complaining, and one message covers either one missing.
    if (!enter || !exit) {
        OwnedRef type = type_name(manager);
        PyErr_Format(PyExc_AttributeError,
                     "'%U' object is not a context manager (no __enter__/__exit__ method)", type.get());
        throw PyErrorSet();
    }
    EnteredContext context;
    // __exit__ is bound before __enter__ runs, so a failing bind leaves the manager unentered.
    context.exit = bind(exit.get(), manager);
    context.value = call(bind(enter.get(), manager).get());
#else
    // __enter__ is looked up and bound before __exit__ is looked up, and a missing one raises
    // AttributeError naming it.
    if (!enter) raise(PyExc_AttributeError, INTERNED("__enter__"));
    OwnedRef bound_enter = bind(enter.get(), manager);
    OwnedRef exit = special_method(manager, INTERNED("__exit__"));
    if (!exit) raise(PyExc_AttributeError, INTERNED("__exit__"));
    EnteredContext context;
    context.exit = bind(exit.get(), manager);
    // __enter__ is called last, so a missing __exit__ fails before the manager is entered.
    context.value = call(bound_enter.get());
#endif
    return context;
}

void raise_text(PyObject* type, std::initializer_list<PyObject*> parts) {
    OwnedRef message = join_text(parts);
    // raise wraps a message object in a one-element tuple, so the joined text is the single
    // argument.
    raise(type, message.get());
}

bool pending_error_is_exception() {
    return PyErr_ExceptionMatches(PyExc_Exception) != 0;
}

HandledException::HandledException(PyObject* exception) noexcept {
    // The exception currently being handled is saved as three new references, which the destructor
    // puts back.
    PyErr_GetExcInfo(&type_, &value_, &traceback_);
    // A null exception only saves, so the destructor restores exactly what was there.
    if (exception == nullptr) return;
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception));
    Py_INCREF(type);
    Py_INCREF(exception);
    // The type and the exception get an extra reference for that steal; PyException_GetTraceback
    // already returns a new one.
    PyErr_SetExcInfo(type, exception, PyException_GetTraceback(exception));  // steals all three
}

HandledException::~HandledException() {
    // During interpreter finalisation nothing is restored, and the saved references are left as
    // they are.
    if (!cleanup_may_call_python()) return;
    PyErr_SetExcInfo(type_, value_, traceback_);  // steals the saved references
}

void chain_to(PyObject* handled) noexcept {
    // Without a handled exception, the pending error is left untouched.
    if (handled == nullptr) return;
    PendingError raised;
    // Normalizing makes the value an exception instance, so its context can be set.
    raised.normalize();
    PyObject* value = raised.value();
    // An error is never made its own context, and an existing context is kept.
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
