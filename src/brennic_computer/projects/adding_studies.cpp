#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

OwnedRef project_file_of(PyObject* projectDirectory) {
    OwnedRef name = os_path("basename", {projectDirectory});
    OwnedRef parts = os_path("splitext", {name.get()});
    OwnedRef base = require(PyObject_GetItem(parts.get(), integer(0).get()));
    OwnedRef file_name = add(base.get(), str(".project").get());
    return os_path("join", {projectDirectory, file_name.get()});
}

namespace {

OwnedRef addStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];
    PyObject* screenWidth = args[2];
    PyObject* screenheight = args[3];
    PyObject* module = args[4];

    call_global("load_dll", {str("Brennic.Olvaris.Project.dll").get()});
    OwnedRef project_view_model_type = import_from("Brennic.Olvaris.Project", "ProjectViewModel");
    OwnedRef point_type = import_from("System.Windows", "Point");
    OwnedRef projectFilename = project_file_of(projectDirectory);
    if (!is_true(os_path("exists", {projectFilename.get()}).get())) return OwnedRef::none();

    OwnedRef projectViewModel = call(project_view_model_type.get(), {Py_None});
    call_method(projectViewModel.get(), "LoadFromFile", {projectFilename.get()});
    OwnedRef existing = call_method(projectViewModel.get(), "GetStudy", {studyName});
    if (!equals(existing.get(), Py_None)) return OwnedRef::none();

    OwnedRef point = screen_point(point_type.get(), screenWidth, screenheight);
    call_method(projectViewModel.get(), "AddEmptyStudy", {point.get(), module, studyName});
    return call_method(projectViewModel.get(), "GetStudy", {studyName});
}

// The guarded wrappers hand the host's own application-module member to addStudy.
OwnedRef add_study_of_kind(Arguments args, Guard guard, const char* kind) {
    apply_guard(guard);
    OwnedRef member = host_application_kind(kind);
    return call_global("addStudy", {args[0], args[1], args[2], args[3], member.get()});
}

OwnedRef addPipingStudy(Arguments args) { return add_study_of_kind(args, Guard::Olvaris, "Olvaris"); }

OwnedRef addStructureStudy(Arguments args) { return add_study_of_kind(args, Guard::Kestrand, "Kestrand"); }

}  // namespace

extern const FunctionSpec addStudy_spec = {
    "addStudy",
    {"projectDirectory", "studyName", "screenWidth", "screenheight", "module"},
    5,
    "addStudy(projectDirectory, studyName, screenWidth, screenheight, module)\n"
    "\n"
    "For internal use.",
    addStudy,
};

extern const FunctionSpec addPipingStudy_spec = {
    "addPipingStudy",
    {"projectDirectory", "studyName", "screenWidth", "screenheight"},
    4,
    "addPipingStudy(projectDirectory, studyName, screenWidth, screenheight)\n"
    "\n"
    "Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or None otherwise.",
    addPipingStudy,
};

extern const FunctionSpec addStructureStudy_spec = {
    "addStructureStudy",
    {"projectDirectory", "studyName", "screenWidth", "screenheight"},
    4,
    "addStructureStudy(projectDirectory, studyName, screenWidth, screenheight)\n"
    "\n"
    "Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or None otherwise.",
    addStructureStudy,
};

}  // namespace brennic
