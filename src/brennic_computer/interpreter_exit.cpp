#include "interpreter_exit.hpp"

#include "py_ref.hpp"

namespace brennic {
namespace interpreter_exit {

std::atomic<bool> started{false};

namespace {

// The thread that runs the exit callbacks, which then finalises.
std::atomic<unsigned long> exiting_thread{0};
bool watching = false;

PyObject* note_exit(PyObject*, PyObject*) {
    exiting_thread.store(PyThread_get_thread_ident(), std::memory_order_relaxed);
    started.store(true, std::memory_order_relaxed);
    Py_RETURN_NONE;
}

PyMethodDef note_exit_def = {"note_exit", note_exit, METH_NOARGS,
                             "Notes that the interpreter is exiting, for threads ended while it finalises."};

}  // namespace

bool this_thread_may_call_python() noexcept {
    if (PyThread_get_thread_ident() == exiting_thread.load(std::memory_order_relaxed)) return true;
    // Once the interpreter finalises, no other thread ever holds its lock again.
    return !_Py_IsFinalizing();
}

void watch() {
    if (watching) return;
    OwnedRef callback = require(PyCFunction_NewEx(&note_exit_def, nullptr, nullptr));
    OwnedRef atexit = require(PyImport_ImportModule("atexit"));
    OwnedRef registered = require(PyObject_CallMethod(atexit.get(), "register", "O", callback.get()));
    watching = true;
}

}  // namespace interpreter_exit
}  // namespace brennic
