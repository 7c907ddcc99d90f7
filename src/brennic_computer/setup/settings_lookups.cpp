#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef item(PyObject* container, const char* key) {
    return require(PyObject_GetItem(container, constant(key)));
}

bool item_equals(PyObject* container, const char* key, const char* expected) {
    return equals(item(container, key).get(), constant(expected));
}

// Walks settings["Families"] for one solver: the last matching setting's
// "Value" wins; every family, sub-family and setting is visited.
OwnedRef find_solver_path(PyObject* settings, const char* family_name, const char* setting_name) {
    OwnedRef result = OwnedRef::none();
    OwnedRef families = require(PyObject_GetIter(item(settings, "Families").get()));
    while (OwnedRef family = OwnedRef::steal(PyIter_Next(families.get()))) {
        if (!item_equals(family.get(), "Name", family_name)) continue;
        OwnedRef subfamilies = require(PyObject_GetIter(item(family.get(), "SubFamilies").get()));
        while (OwnedRef subfamily = OwnedRef::steal(PyIter_Next(subfamilies.get()))) {
            if (!item_equals(subfamily.get(), "Name", "PATH")) continue;
            OwnedRef settings_list = require(PyObject_GetIter(item(subfamily.get(), "Settings").get()));
            while (OwnedRef setting = OwnedRef::steal(PyIter_Next(settings_list.get()))) {
                if (item_equals(setting.get(), "Name", setting_name)) result = item(setting.get(), "Value");
            }
            if (PyErr_Occurred()) throw PyErrorSet();
        }
        if (PyErr_Occurred()) throw PyErrorSet();
    }
    if (PyErr_Occurred()) throw PyErrorSet();
    return result;
}

OwnedRef FindSolverPaths(Arguments args) {
    OwnedRef dodiz = find_solver_path(args[0], "DODIZ", "WINDOWS SOLVER PATH");
    OwnedRef norvex = find_solver_path(args[0], "NORVEX", "SOLVER PATH");
    OwnedRef empty = str("");
    if (equals(dodiz.get(), empty.get())) dodiz = OwnedRef::none();
    if (equals(norvex.get(), empty.get())) norvex = OwnedRef::none();
    return tuple({dodiz.get(), norvex.get()});
}

OwnedRef FindDataProjectPaths(Arguments args) {
    OwnedRef data = item(args[0], "CurrentDatasDirectory");
    OwnedRef projects = item(args[0], "CurrentProjectsDirectory");
    return tuple({data.get(), projects.get()});
}

}  // namespace

extern const FunctionSpec FindSolverPaths_spec = {
    "FindSolverPaths",
    {"settings"},
    1,
    "FindSolverPaths(settings)\n"
    "\n"
    "Return the path of Dodiz solver and Norvex solver in the current settings json object.\n"
    "None if not defined.",
    FindSolverPaths,
};

extern const FunctionSpec FindDataProjectPaths_spec = {
    "FindDataProjectPaths",
    {"dataSources"},
    1,
    "FindDataProjectPaths(dataSources)\n"
    "\n"
    "Return the path of the datas and of the projets in the current settings json object.",
    FindDataProjectPaths,
};

}  // namespace brennic
