#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef addProject(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addProject");
}

OwnedRef addPipingProject(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addPipingProject");
}

OwnedRef addStructureProject(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addStructureProject");
}

OwnedRef removeProject(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "removeProject");
}

}  // namespace

extern const FunctionSpec addProject_spec = {
    "addProject",
    {"directory", "projectName", "studyName", "screenWidth", "screenheight", "module"},
    6,
    "addProject(directory, projectName, studyName, screenWidth, screenheight, module)\n"
    "\n"
    "For internal use.",
    addProject,
};

extern const FunctionSpec addPipingProject_spec = {
    "addPipingProject",
    {"directory", "projectName", "studyName", "screenWidth", "screenheight"},
    5,
    "addPipingProject(directory, projectName, studyName, screenWidth, screenheight)\n"
    "\n"
    "Add a project (projectName) with a piping study (studyName). Return the project directory if succed, empty string otherwise.",
    addPipingProject,
};

extern const FunctionSpec addStructureProject_spec = {
    "addStructureProject",
    {"directory", "projectName", "studyName", "screenWidth", "screenheight"},
    5,
    "addStructureProject(directory, projectName, studyName, screenWidth, screenheight)\n"
    "\n"
    "Add a project (projectName) with a structure study (studyName). Return the project directory if succed, empty string otherwise.",
    addStructureProject,
};

extern const FunctionSpec removeProject_spec = {
    "removeProject",
    {"projectDirectory"},
    1,
    "removeProject(projectDirectory)\n"
    "\n"
    "Try to remove a project by its path.",
    removeProject,
};

}  // namespace brennic
