#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

namespace {

// (size - margin) / 2, as true division.
OwnedRef centred(PyObject* size, long margin) {
    OwnedRef free_space = require(PyNumber_Subtract(size, integer(margin).get()));
    return require(PyNumber_TrueDivide(free_space.get(), integer(2).get()));
}

}  // namespace

OwnedRef screen_point(PyObject* point_type, PyObject* screenWidth, PyObject* screenheight) {
    OwnedRef x = centred(screenWidth, 300);
    OwnedRef y = centred(screenheight, 400);
    return call(point_type, {x.get(), y.get()});
}

namespace {

OwnedRef addProject(Arguments args) {
    PyObject* directory = args[0];
    PyObject* projectName = args[1];
    PyObject* studyName = args[2];
    PyObject* screenWidth = args[3];
    PyObject* screenheight = args[4];
    PyObject* module = args[5];

    OwnedRef projectDirectory = os_path("join", {directory, projectName});
    if (is_true(os_path("exists", {projectDirectory.get()}).get())) return str("");
    call_module("os", "makedirs", {projectDirectory.get()});
    call_global("load_dll", {str("Brennic.Olvaris.Project.dll").get()});
    OwnedRef project_view_model_type = import_from("Brennic.Olvaris.Project", "ProjectViewModel");
    OwnedRef point_type = import_from("System.Windows", "Point");
    OwnedRef projectViewModel = call(project_view_model_type.get(), {Py_None});
    OwnedRef point = screen_point(point_type.get(), screenWidth, screenheight);
    call_method(projectViewModel.get(), "CreateNewProject",
                {projectDirectory.get(), point.get(), str("").get(), studyName, module});
    return projectDirectory;
}

// The guarded wrappers: the host's own application-module member, not the
// module's enumeration, is what reaches addProject and the host.
OwnedRef add_project_of_kind(Arguments args, Guard guard, const char* kind) {
    apply_guard(guard);
    OwnedRef member = host_application_kind(kind);
    return call_global("addProject", {args[0], args[1], args[2], args[3], args[4], member.get()});
}

OwnedRef addPipingProject(Arguments args) { return add_project_of_kind(args, Guard::Olvaris, "Olvaris"); }

OwnedRef addStructureProject(Arguments args) {
    return add_project_of_kind(args, Guard::Kestrand, "Kestrand");
}

OwnedRef removeProject(Arguments args) {
    apply_guard(Guard::Plain);
    remove_folder_tree(args[0]);
    return OwnedRef::none();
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
