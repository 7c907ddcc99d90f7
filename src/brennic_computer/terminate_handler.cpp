// With the C++ runtime linked in statically (Linux, GCC), the process-wide
// terminate handler's default would bring libstdc++'s verbose handler and its
// symbol demangler into the module (about a third of its loaded size). This
// definition takes the default's place: a plain abort. The module never lets
// a C++ exception reach terminate (every boundary catches), and a host
// program that installs its own handler keeps it.
#include <cstdlib>
#include <exception>

#if defined(BRENNIC_STATIC_CXX_RUNTIME) && defined(__GLIBCXX__)
namespace {
[[noreturn]] void abort_on_terminate() { std::abort(); }
}  // namespace

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = abort_on_terminate;
}  // namespace __cxxabiv1
#endif
