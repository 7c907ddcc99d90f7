#include "../functions.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

bool item_equals(PyObject* container, Text key, Text expected) {
    return equals(item(container, key).get(), expected);
}

// Walks settings["Families"] for one solver: the last matching setting's
// "Value" wins; every family, sub-family and setting is visited.
OwnedRef find_solver_path(PyObject* settings, Text family_name, Text setting_name) {
    OwnedRef result = OwnedRef::none();
    for_each(item(settings, INTERNED("Families")).get(), [&](PyObject* family) {
        if (!item_equals(family, INTERNED("Name"), family_name)) return true;
        for_each(item(family, INTERNED("SubFamilies")).get(), [&](PyObject* subfamily) {
            if (!item_equals(subfamily, INTERNED("Name"), INTERNED("PATH"))) return true;
            for_each(item(subfamily, INTERNED("Settings")).get(), [&](PyObject* setting) {
                if (item_equals(setting, INTERNED("Name"), setting_name)) result = item(setting, INTERNED("Value"));
                return true;
            });
            return true;
        });
        return true;
    });
    return result;
}

}  // namespace

OwnedRef published::FindSolverPaths(Arguments args) {
    OwnedRef dodiz = find_solver_path(args[0], INTERNED("DODIZ"), INTERNED("WINDOWS SOLVER PATH"));
    OwnedRef norvex = find_solver_path(args[0], INTERNED("NORVEX"), INTERNED("SOLVER PATH"));
    if (equals(dodiz.get(), INTERNED(""))) dodiz = OwnedRef::none();
    if (equals(norvex.get(), INTERNED(""))) norvex = OwnedRef::none();
    return tuple({dodiz.get(), norvex.get()});
}

OwnedRef published::FindDataProjectPaths(Arguments args) {
    OwnedRef data = item(args[0], INTERNED("CurrentDatasDirectory"));
    OwnedRef projects = item(args[0], INTERNED("CurrentProjectsDirectory"));
    return tuple({data.get(), projects.get()});
}

}  // namespace brennic
