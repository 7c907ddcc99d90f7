// Bookkeeping of this process's solves, kept in process state (the module's
// namespace holds only its own globals):
// - one solve at a time per process: a solve entered while another thread is
//   solving is refused before any step;
// - the worker runs of the dispatch: a run whose caller stopped waiting
//   (Ctrl+C during the join) is abandoned. It never publishes into
//   `_Solution_`, disposes of its Solution, and owns the sandbox of the solve
//   that started it, which it removes when it ends (or at interpreter exit).
#pragma once

#include "../py_ref.hpp"

namespace brennic {

// Held for the whole of a solve, solvePipingModel or solveStructureModel
// call. Entering while another thread holds one raises RuntimeError; the
// same thread may enter again (solve calling the dispatch).
class SolveCall {
public:
    SolveCall();
    ~SolveCall();
    SolveCall(const SolveCall&) = delete;
    SolveCall& operator=(const SolveCall&) = delete;

    // The sandbox this call made; a run abandoned within the call takes it over.
    void hold_sandbox(PyObject* directory);

private:
    friend class DispatchedRun;
    SolveCall* enclosing_;
    OwnedRef sandbox_;
};

// A worker thread of the dispatch, registered before its start and
// forgotten once its caller has joined it.
class DispatchedRun {
public:
    explicit DispatchedRun(PyObject* thread);
    ~DispatchedRun();
    DispatchedRun(const DispatchedRun&) = delete;
    DispatchedRun& operator=(const DispatchedRun&) = delete;

    // The caller stopped waiting (an error left start() or join()). Unless the
    // run has already published its Solution or ended, it is abandoned: it
    // takes over the sandbox of the enclosing solve, which `_tempDirectory_`
    // then no longer names.
    void caller_left();

private:
    OwnedRef thread_;
};

// Steps of the solver runs, on the worker's own thread. On any other thread
// (a direct call) they act as the plain statements.

// `_Solution_ = None` at the start of a run, unless the run was abandoned.
void clear_run_solution();

// `_Solution_ = solution`, or, for an abandoned run, `solution.Dispose()`.
void publish_run_solution(PyObject* solution);

// The last step of a run: an abandoned run removes the sandbox it owns.
void end_run();

}  // namespace brennic
