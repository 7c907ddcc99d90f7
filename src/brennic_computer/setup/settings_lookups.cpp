/*
 * Reads solver executable paths and data/project directories out of parsed JSON settings
 * dictionaries. Under PyPy, FindSolverPaths runs an embedded Python function; otherwise a native
 * walk over Families, SubFamilies and Settings gives the same answer. Both branches turn an empty
 * string into None and return a two-item pair, which setup.cpp unpacks into module globals.
 * FindDataProjectPaths simply reads two keys from the data-sources dictionary and returns them as
 * a pair in the same way.
 */
#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

#if defined(PYPY_VERSION)
// The same walk as the native branch below, written as Python source: the last matching setting
// wins and an empty string becomes None.
PythonFunction solver_paths_loop(R"(
def make():
    def find_solver_path(settings, family_name, setting_name):
        found = None
        for family in settings["Families"]:
            if family["Name"] == family_name:
                for subfamily in family["SubFamilies"]:
                    if subfamily["Name"] == "PATH":
                        for setting in subfamily["Settings"]:
                            if setting["Name"] == setting_name:
                                found = setting["Value"]
        return found

    def FindSolverPaths(settings):
        dodiz = find_solver_path(settings, "DODIZ", "WINDOWS SOLVER PATH")
        norvex = find_solver_path(settings, "NORVEX", "SOLVER PATH")
        if dodiz == "":
            dodiz = None
        if norvex == "":
            norvex = None
        return dodiz, norvex
    return FindSolverPaths
)");
#else
// A walk over many distinct objects: the plain lookup (the cache of item()
// for a constant key pays off for one object read again and again).
OwnedRef walk_item(PyObject* container, Text key) { return item(container, key.get()); }

// Reads container[key] and compares it with Python equality against the expected text.
bool item_equals(PyObject* container, Text key, Text expected) {
    return equals(walk_item(container, key).get(), expected);
}

// Walks settings["Families"] for one solver: the last matching setting's
// "Value" wins; every family, sub-family and setting is visited.
OwnedRef find_solver_path(PyObject* settings, Text family_name, Text setting_name) {
    // Stays None when no setting matches, so an absent path reaches FindSolverPaths as None.
    OwnedRef result = OwnedRef::none();
    // Every callback returns true and result is overwritten on each match, so all families are
    // scanned and no early exit happens.
    for_each(walk_item(settings, INTERNED("Families")).get(), [&](PyObject* family) {
        if (!item_equals(family, INTERNED("Name"), family_name)) return true;
        for_each(walk_item(family, INTERNED("SubFamilies")).get(), [&](PyObject* subfamily) {
            if (!item_equals(subfamily, INTERNED("Name"), INTERNED("PATH"))) return true;
            for_each(walk_item(subfamily, INTERNED("Settings")).get(), [&](PyObject* setting) {
                // Example: two settings named "SOLVER PATH" with values "a" then "b" leave result
                // as "b".
                if (item_equals(setting, INTERNED("Name"), setting_name)) result = walk_item(setting, INTERNED("Value"));
                return true;
            });
            return true;
        });
        return true;
    });
    return result;
}

#endif

}  // namespace

OwnedRef published::FindSolverPaths(Arguments args) {
#if defined(PYPY_VERSION)
    return solver_paths_loop(args[0]);
#else
    OwnedRef dodiz = find_solver_path(args[0], INTERNED("DODIZ"), INTERNED("WINDOWS SOLVER PATH"));
    OwnedRef norvex = find_solver_path(args[0], INTERNED("NORVEX"), INTERNED("SOLVER PATH"));
    // An empty Value counts as not configured; solvePipingModel then returns None for that solver,
    // since it checks _Dodiz_ or _Norvex_ against None.
    if (equals(dodiz.get(), INTERNED(""))) dodiz = OwnedRef::none();
    if (equals(norvex.get(), INTERNED(""))) norvex = OwnedRef::none();
    // The order (dodiz, norvex) matches the order setup.cpp unpacks into _Dodiz_ and _Norvex_.
    return pair_of(std::move(dodiz), std::move(norvex));
#endif
}

OwnedRef published::FindDataProjectPaths(Arguments args) {
    // The data key is read first, so a missing CurrentDatasDirectory raises before the project key
    // is looked at.
    OwnedRef data = item(args[0], INTERNED("CurrentDatasDirectory"));
    return pair_of(std::move(data), item(args[0], INTERNED("CurrentProjectsDirectory")));
}

}  // namespace brennic
