/*
 * Adds a study to an existing project. The project file is found from the directory name and
 * loaded into a ProjectViewModel. An empty study is added at a screen-centred point unless a study
 * of that name already exists. The guarded wrappers pass the host's application kind as the module
 * argument.
 */
#include "../functions.hpp"
#include "../host_helpers.hpp"
#include "../path_rules.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

OwnedRef project_file_of(PyObject* projectDirectory) {
    // For "C:/work/Plant" this gives "C:/work/Plant/Plant.project", while a trailing separator
    // gives an empty stem and a file named ".project".
    OwnedRef file_name = add(file_stem(projectDirectory).get(), INTERNED(".project"));
    return os_path(INTERNED("join"), projectDirectory, file_name.get());
}

OwnedRef published::addStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];
    PyObject* screenWidth = args[2];
    PyObject* screenheight = args[3];
    PyObject* module = args[4];

    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Project.dll"));
    OwnedRef project_view_model_type = import_from(INTERNED("Brennic.Olvaris.Project"), INTERNED("ProjectViewModel"));
    OwnedRef point_type = import_from(INTERNED("System.Windows"), INTERNED("Point"));
    OwnedRef projectFilename = project_file_of(projectDirectory);
    // A missing project file gives None before any view model is made.
    if (!is_true(os_path(INTERNED("exists"), projectFilename.get()).get())) return OwnedRef::none();

    OwnedRef projectViewModel = call(project_view_model_type.get(), Py_None);
    call_method(projectViewModel.get(), INTERNED("LoadFromFile"), projectFilename.get());
    OwnedRef existing = call_method(projectViewModel.get(), INTERNED("GetStudy"), studyName);
    // An existing study of that name gives None and leaves the project unchanged.
    if (!equals(existing.get(), Py_None)) return OwnedRef::none();

    OwnedRef point = screen_point(point_type.get(), screenWidth, screenheight);
    call_method(projectViewModel.get(), INTERNED("AddEmptyStudy"), point.get(), module, studyName);
    // The study is fetched again by name after adding, so the caller gets the object the view
    // model holds.
    return call_method(projectViewModel.get(), INTERNED("GetStudy"), studyName);
}

namespace {

// The guarded wrappers hand the host's own application-module member to addStudy.
OwnedRef add_study_of_kind(Arguments args, Text kind) {
    OwnedRef member = host_application_kind(kind);
    return call_global(INTERNED("addStudy"), args[0], args[1], args[2], args[3], member.get());
}

}  // namespace

OwnedRef published::addPipingStudy(Arguments args) { return add_study_of_kind(args, INTERNED("Olvaris")); }

OwnedRef published::addStructureStudy(Arguments args) { return add_study_of_kind(args, INTERNED("Kestrand")); }

}  // namespace brennic
