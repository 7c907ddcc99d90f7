// Owned references and error propagation for the brennic_core extension.
//
// Rules of use:
// - Every PyObject* that this code owns lives in an OwnedRef. It is released
//   when the OwnedRef goes out of scope, so an early return or a thrown error
//   cannot leak it.
// - OwnedRef::steal(p) takes over a new reference (the result of most C-API
//   calls); OwnedRef::borrow(p) takes a new reference to a borrowed pointer.
// - A result handed back to Python leaves through release().
// - A C-API failure (NULL or -1 with a Python error set) becomes the C++
//   exception PyErrorSet via require(); the function boundary (at_boundary)
//   catches it and returns NULL with the Python error still set. Nothing is
//   thrown from a destructor.
// - Destructors release nothing on a thread ended while the interpreter
//   finalises (interpreter_exit.hpp).
#pragma once

#include "interpreter_exit.hpp"

#include <cassert>
#include <exception>
#include <new>
#include <utility>

#if BRENNIC_FORCED_UNWIND && defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace brennic {

// Thrown when a Python error is set and must travel up to the boundary.
struct PyErrorSet : std::exception {
    PyErrorSet() noexcept { assert(PyErr_Occurred() != nullptr && "PyErrorSet thrown without a Python error"); }
    const char* what() const noexcept override { return "a Python error is set"; }
};

class OwnedRef {
public:
    OwnedRef() noexcept = default;
    OwnedRef(const OwnedRef& other) noexcept : ptr_(other.ptr_) { Py_XINCREF(ptr_); }
    OwnedRef(OwnedRef&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ~OwnedRef() {
        if (ptr_ != nullptr && cleanup_may_call_python()) Py_DECREF(ptr_);
    }

    OwnedRef& operator=(OwnedRef other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    static OwnedRef steal(PyObject* p) noexcept { return OwnedRef(p); }
    static OwnedRef borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return OwnedRef(p);
    }
    static OwnedRef none() noexcept { return borrow(Py_None); }

    PyObject* get() const noexcept { return ptr_; }
    PyObject* release() noexcept {
        PyObject* p = ptr_;
        ptr_ = nullptr;
        return p;
    }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

private:
    explicit OwnedRef(PyObject* p) noexcept : ptr_(p) {}
    PyObject* ptr_ = nullptr;
};

// The pending Python error, taken out of the thread state and owned while
// other calls run; restore() makes it pending again, and an error never
// restored is dropped with this object.
class PendingError {
public:
    PendingError() noexcept { PyErr_Fetch(&type_, &value_, &traceback_); }
    ~PendingError() {
        if (!cleanup_may_call_python()) return;
        Py_XDECREF(type_);
        Py_XDECREF(value_);
        Py_XDECREF(traceback_);
    }
    PendingError(const PendingError&) = delete;
    PendingError& operator=(const PendingError&) = delete;

    // Makes the value an exception instance carrying its traceback.
    void normalize() noexcept {
        PyErr_NormalizeException(&type_, &value_, &traceback_);
        if (value_ != nullptr && traceback_ != nullptr) PyException_SetTraceback(value_, traceback_);
    }
    PyObject* type() const noexcept { return type_; }
    PyObject* value() const noexcept { return value_; }
    PyObject* traceback() const noexcept { return traceback_; }
    // A new reference to the value (for a call that steals one).
    PyObject* new_value() const noexcept {
        Py_XINCREF(value_);
        return value_;
    }
    void restore() noexcept {
        PyErr_Restore(type_, value_, traceback_);
        type_ = value_ = traceback_ = nullptr;
    }

private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

// Throws PyErrorSet when the C-API call failed (returned NULL).
inline OwnedRef require(PyObject* result) {
    if (result == nullptr) throw PyErrorSet();
    return OwnedRef::steal(result);
}

// Throws PyErrorSet when an int-returning C-API call failed (returned -1).
inline int require_status(int status) {
    if (status < 0) throw PyErrorSet();
    return status;
}

// Where Python calls into C++ (a module function, the exec step, a
// callback): runs `body` and returns its result; a PyErrorSet, or any other
// C++ exception turned into a Python error, returns `failed` instead (a
// PyErrorSet without an error set raises `unset_type(unset_message)`). A
// forced unwind passes through (interpreter_exit.hpp), which is also why the
// boundary is noexcept only where threads are never ended that way: a forced
// unwind through a noexcept function terminates the process.
#if BRENNIC_FORCED_UNWIND
#define BRENNIC_BOUNDARY_NOEXCEPT
#else
#define BRENNIC_BOUNDARY_NOEXCEPT noexcept
#endif

#if BRENNIC_FORCED_UNWIND && defined(__GLIBCXX__) && defined(__GNUC__) && defined(BRENNIC_SANITIZED)
// A forced unwind carries no object: its handler's reference is bound to none.
// Out of line, as the exemption does not survive inlining into a caller.
#define BRENNIC_CATCHES_FORCED_UNWIND __attribute__((no_sanitize("null"), noinline))
#else
#define BRENNIC_CATCHES_FORCED_UNWIND
#endif

template <typename Result, typename Body>
BRENNIC_CATCHES_FORCED_UNWIND Result at_boundary(Result failed, Body&& body, PyObject* unset_type = PyExc_SystemError,
                   const char* unset_message = "error return without exception set") BRENNIC_BOUNDARY_NOEXCEPT {
    try {
        return body();
#if BRENNIC_FORCED_UNWIND && defined(__GLIBCXX__)
    } catch (abi::__forced_unwind&) {
        throw;
#endif
    } catch (const PyErrorSet&) {
        assert(PyErr_Occurred() && "PyErrorSet thrown with no Python error set");
        if (!PyErr_Occurred()) PyErr_SetString(unset_type, unset_message);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_SystemError, error.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "unexpected C++ exception");
    }
    return failed;
}

// Sets a Python exception of `type` with one message argument and throws.
[[noreturn]] void raise(PyObject* type, const char* message);
[[noreturn]] void raise(PyObject* type, PyObject* message);

}  // namespace brennic
