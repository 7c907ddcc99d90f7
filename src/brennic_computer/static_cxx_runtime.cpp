// Adjustments for the C++ runtime linked into the module (Linux, GCC).
#include <cstdlib>
#include <exception>

#if defined(BRENNIC_STATIC_CXX_RUNTIME) && defined(__GLIBCXX__)

// The default terminate handler would bring libstdc++'s verbose handler and
// its symbol demangler into the module (about a third of its loaded size).
// This definition takes the default's place: a plain abort. The module never
// lets a C++ exception reach terminate (every boundary catches), and a host
// program that installs its own handler keeps it.
namespace {
[[noreturn]] void abort_on_terminate() { std::abort(); }
}  // namespace

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = abort_on_terminate;
}  // namespace __cxxabiv1
#endif

#if defined(BRENNIC_WRAPPED_PERSONALITY) && defined(__GLIBCXX__)
#include <unwind.h>

// The personality routine of the module's frames (the linker redirects it
// here). A thread ended by a forced unwind (see interpreter_exit.hpp) passes
// the module's frames without running anything in them: such a thread must
// touch nothing of Python anyway; that unwind is driven by the system's
// shared unwinder, which a statically linked runtime's own copy cannot serve;
// and in a sanitized build, code run on frames the unwind has passed would
// meet their stale stack poisoning.
extern "C" _Unwind_Reason_Code __real___gxx_personality_v0(int, _Unwind_Action, _Unwind_Exception_Class,
                                                           _Unwind_Exception*, _Unwind_Context*);

extern "C" _Unwind_Reason_Code __wrap___gxx_personality_v0(int version, _Unwind_Action actions,
                                                           _Unwind_Exception_Class exception_class,
                                                           _Unwind_Exception* exception, _Unwind_Context* context) {
    if (actions & _UA_FORCE_UNWIND) return _URC_CONTINUE_UNWIND;
    return __real___gxx_personality_v0(version, actions, exception_class, exception, context);
}
#endif
