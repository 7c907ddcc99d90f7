// Threads ended while the interpreter exits.
//
// Under glibc, CPython ends a daemon thread that wants the interpreter lock
// back while the interpreter finalises with pthread_exit, which unwinds the
// thread through our frames as a forced unwind (abi::__forced_unwind of
// libstdc++). Such a thread holds no lock on a dying interpreter, so on its
// way out it touches nothing of Python: cleanup code releases nothing (the
// references leak, as they would in C code that never returns), and every
// boundary that catches everything lets the unwind through, since swallowing
// it aborts the process.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>

#if defined(__GLIBC__)
// Threads of this C library may be ended by a forced unwind: see above.
#define BRENNIC_FORCED_UNWIND 1
#else
#define BRENNIC_FORCED_UNWIND 0
#endif

namespace brennic {
namespace interpreter_exit {

// Set for good by a callback that the interpreter runs at exit before it
// finalises; until then every thread running our code holds the lock.
extern std::atomic<bool> started;

// After the exit started: whether the calling thread may still call Python
// (it is the exiting thread, or the interpreter is not finalising yet).
bool this_thread_may_call_python() noexcept;

// Registers the callback that sets `started` (once per process).
void watch();

}  // namespace interpreter_exit

// Whether cleanup code on this thread may call the C API: false only on a
// thread ended while the interpreter finalises. Cheap until the exit starts.
inline bool cleanup_may_call_python() noexcept {
    return !interpreter_exit::started.load(std::memory_order_relaxed) ||
           interpreter_exit::this_thread_may_call_python();
}

}  // namespace brennic
