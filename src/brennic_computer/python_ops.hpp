// Small building blocks for the module's functions: the runtime's operations
// as a Python script would write them (globals looked up at each use, calls,
// attributes, comparisons, imports), each throwing PyErrorSet on failure.
#pragma once

#include "py_ref.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace brennic {

// --- module namespace ---------------------------------------------------

// The module's current global `name` (module namespace first, then the
// builtins), as a Python global name lookup: NameError when neither has it.
OwnedRef global(const char* name);

// Assigns the module global `name`.
void set_global(const char* name, PyObject* value);

// Calls the module global `name` with positional arguments.
OwnedRef call_global(const char* name, std::initializer_list<PyObject*> args);

// --- objects ---------------------------------------------------------------

OwnedRef str(const char* text);

// An interned str for a fixed name or text, made once per process and kept
// (borrowed). For names and constants, not for data.
PyObject* constant(const char* literal);
OwnedRef integer(long value);
OwnedRef boolean(bool value);
OwnedRef tuple(std::initializer_list<PyObject*> items);

OwnedRef attr(PyObject* object, const char* name);
void set_attr(PyObject* object, const char* name, PyObject* value);

OwnedRef call(PyObject* callable, std::initializer_list<PyObject*> args);
OwnedRef call_kw(PyObject* callable, std::initializer_list<PyObject*> args, PyObject* kwargs);
OwnedRef call_method(PyObject* object, const char* name, std::initializer_list<PyObject*> args);

// `module.function(args)` where `module` is the module global of that name
// (os, shutil, tempfile, uuid, json, ...), read at the moment of the call.
OwnedRef call_module(const char* module, const char* function, std::initializer_list<PyObject*> args);

// `os.path.function(args)`, with `os` read from the module namespace.
OwnedRef os_path(const char* function, std::initializer_list<PyObject*> args);

// The language's truth test.
bool is_true(PyObject* object);

// `a == b` and `a != b`, followed by the truth test of the result.
bool equals(PyObject* a, PyObject* b);
bool not_equals(PyObject* a, PyObject* b);

// `isinstance(object, cls)`.
bool is_instance(PyObject* object, PyObject* cls);

// `a + b`.
OwnedRef add(PyObject* a, PyObject* b);

// `format(object)` (the standard string formatting of a value).
OwnedRef format(PyObject* object);

// Concatenates texts and formatted values into one str.
OwnedRef join_text(std::initializer_list<PyObject*> parts);

// `from module import name`, looked up at the moment of the call.
OwnedRef import_from(const char* module, const char* name);

// `from module import first, second`: one import statement for two names.
std::pair<OwnedRef, OwnedRef> import_from(const char* module, const char* first, const char* second);

// `print(*args)` with the built-in `print` (or a replacement in the module namespace).
void print(std::initializer_list<PyObject*> args);

// Raises `type(message)` where the message is the concatenation of the parts.
[[noreturn]] void raise_text(PyObject* type, std::initializer_list<PyObject*> parts);

// True when the pending Python error is an instance of the `Exception`
// family (the errors a protected block of the module catches).
bool pending_error_is_exception();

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
