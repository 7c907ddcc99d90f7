#include "solve_tracking.hpp"

#include "../functions.hpp"
#include "../python_ops.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace brennic {
namespace {

constexpr const char* kOneSolveAtATime =
    "Another thread is solving: this process solves one model at a time (the module holds one "
    "solution). To solve several models at once, use brennic_computer.batch.solve_many, which "
    "solves them in worker processes, or the command 'python -m brennic_computer solve'.";

struct Run {
    OwnedRef thread;
    bool settled = false;    // it has published its Solution, or ended
    bool abandoned = false;  // its caller stopped waiting before that
    OwnedRef sandbox;        // owned once abandoned
};

// Everything here is read and written with the interpreter lock held, and
// only between calls into Python, so each decision is atomic. The list lives
// as long as the process (never destroyed after the interpreter is gone).
std::vector<Run*>& runs() {
    static auto* list = new std::vector<Run*>();
    return *list;
}

SolveCall* innermost_call = nullptr;
unsigned long solving_thread = 0;

Run* run_of(PyObject* thread) {
    for (Run* run : runs()) {
        if (run->thread.get() == thread) return run;
    }
    return nullptr;
}

void forget(Run* run) {
    auto& list = runs();
    list.erase(std::remove(list.begin(), list.end(), run), list.end());
    delete run;
}

// The run of the calling thread, or nullptr when it is no dispatched worker.
Run* current_run() {
    if (runs().empty()) return nullptr;
    OwnedRef threading = require(PyImport_ImportModule("threading"));
    OwnedRef current = call_method(threading.get(), INTERNED("current_thread"));
    return run_of(current.get());
}

void remove_directory(PyObject* directory) {
    if (is_true(os_path(INTERNED("isdir"), directory).get())) call_module(INTERNED("shutil"), INTERNED("rmtree"), directory);
}

// At interpreter exit: the sandboxes of abandoned runs still going.
PyObject* remove_abandoned_sandboxes(PyObject*, PyObject*) {
    return at_boundary<PyObject*>(nullptr, [] {
        std::vector<OwnedRef> sandboxes;
        for (Run* run : runs()) {
            if (run->abandoned && run->sandbox) sandboxes.push_back(std::move(run->sandbox));
        }
        // The process is ending: a sandbox that cannot be removed stays.
        for (const OwnedRef& sandbox : sandboxes) caught_exception([&] { remove_directory(sandbox.get()); });
        return OwnedRef::none().release();
    });
}

PyMethodDef remove_abandoned_sandboxes_def = {
    "remove_abandoned_sandboxes", remove_abandoned_sandboxes, METH_NOARGS,
    "Removes the sandboxes of abandoned solver runs at interpreter exit."};

void remove_abandoned_sandboxes_at_exit() {
    static bool registered = false;
    if (registered) return;
    OwnedRef function = require(PyCFunction_NewEx(&remove_abandoned_sandboxes_def, nullptr, nullptr));
    OwnedRef atexit = require(PyImport_ImportModule("atexit"));
    call_method(atexit.get(), INTERNED("register"), function.get());
    registered = true;
}

}  // namespace

bool no_other_thread_solving() noexcept {
    if (innermost_call == nullptr || solving_thread == PyThread_get_thread_ident()) return true;
    PyErr_SetString(PyExc_RuntimeError, kOneSolveAtATime);
    return false;
}

SolveCall::SolveCall() : enclosing_(innermost_call) {
    if (!no_other_thread_solving()) throw PyErrorSet();
    innermost_call = this;
    solving_thread = PyThread_get_thread_ident();
}

SolveCall::~SolveCall() { innermost_call = enclosing_; }

void SolveCall::hold_sandbox(PyObject* directory) { sandbox_ = OwnedRef::borrow(directory); }

DispatchedRun::DispatchedRun(PyObject* thread) : thread_(OwnedRef::borrow(thread)) {
    auto run = std::make_unique<Run>();
    run->thread = thread_;
    runs().push_back(run.get());
    run.release();
}

DispatchedRun::~DispatchedRun() {
    // The run list is shared under the interpreter lock, which a thread ended at exit lacks.
    if (!cleanup_may_call_python()) return;
    Run* run = run_of(thread_.get());
    if (run != nullptr && !run->abandoned) forget(run);
}

void DispatchedRun::caller_left() {
    Run* run = run_of(thread_.get());
    if (run == nullptr || run->settled) return;
    run->abandoned = true;
    for (SolveCall* call = innermost_call; call != nullptr; call = call->enclosing_) {
        if (call->sandbox_) {
            run->sandbox = std::move(call->sandbox_);
            break;
        }
    }
    // From here on the run may end (and be forgotten) at any call into Python.
    OwnedRef sandbox = run->sandbox;
    if (sandbox && global(INTERNED("_tempDirectory_")).get() == sandbox.get()) {
        set_global(INTERNED("_tempDirectory_"), Py_None);
    }
    remove_abandoned_sandboxes_at_exit();
}

void clear_run_solution() {
    Run* run = current_run();
    if (run != nullptr && run->abandoned) return;
    set_global(INTERNED("_Solution_"), Py_None);
}

void publish_run_solution(PyObject* solution) {
    Run* run = current_run();
    const bool publish = run == nullptr || !run->abandoned;
    // Settled before any call into Python: the caller can no longer abandon it.
    if (run != nullptr && publish) run->settled = true;
    if (publish) {
        set_global(INTERNED("_Solution_"), solution);
    } else {
        call_method(solution, INTERNED("Dispose"));
    }
}

void end_run() {
    Run* run = current_run();
    if (run == nullptr) return;
    if (!run->abandoned) {
        run->settled = true;
        return;
    }
    OwnedRef sandbox = std::move(run->sandbox);
    forget(run);
    if (sandbox) remove_directory(sandbox.get());
}

}  // namespace brennic
