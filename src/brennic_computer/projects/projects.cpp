/*
 * Creates and removes projects. addProject makes the project directory and has a ProjectViewModel
 * create a new project there with a first study, placed at a point centred for the given screen
 * size. The guarded wrappers swap in the host's application kind, and removeProject deletes the
 * folder tree.
 */
#include "../functions.hpp"
#include "../host_helpers.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {

namespace {

// (size - margin) / 2, as true division.
OwnedRef centred(PyObject* size, long margin) {
    OwnedRef free_space = require(PyNumber_Subtract(size, integer(margin).get()));
    OwnedRef two = integer(2);
    // True division keeps odd sizes exact: a width of 1921 gives (1921 - 300) / 2 = 810.5.
    return require(PyNumber_TrueDivide(free_space.get(), two.get()));
}

}  // namespace

OwnedRef screen_point(PyObject* point_type, PyObject* screenWidth, PyObject* screenheight) {
    // A 1920 by 1080 screen gives the point (810.0, 340.0).
    OwnedRef x = centred(screenWidth, 300);
    OwnedRef y = centred(screenheight, 400);
    return call(point_type, x.get(), y.get());
}

OwnedRef published::addProject(Arguments args) {
    PyObject* directory = args[0];
    PyObject* projectName = args[1];
    PyObject* studyName = args[2];
    PyObject* screenWidth = args[3];
    PyObject* screenheight = args[4];
    PyObject* module = args[5];

    OwnedRef projectDirectory = os_path(INTERNED("join"), directory, projectName);
    // An existing directory returns the empty string rather than None, and nothing is loaded or
    // created.
    if (is_true(os_path(INTERNED("exists"), projectDirectory.get()).get())) return OwnedRef::borrow(INTERNED(""));
    // The directory is made before the assembly loads, so a later failure leaves an empty project
    // directory behind.
    call_module(INTERNED("os"), INTERNED("makedirs"), projectDirectory.get());
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Project.dll"));
    OwnedRef project_view_model_type = import_from(INTERNED("Brennic.Olvaris.Project"), INTERNED("ProjectViewModel"));
    OwnedRef point_type = import_from(INTERNED("System.Windows"), INTERNED("Point"));
    OwnedRef projectViewModel = call(project_view_model_type.get(), Py_None);
    OwnedRef point = screen_point(point_type.get(), screenWidth, screenheight);
    // The empty string fills the slot between the point and the study name.
    call_method(projectViewModel.get(), INTERNED("CreateNewProject"), projectDirectory.get(), point.get(),
                INTERNED(""), studyName, module);
    return projectDirectory;
}

namespace {

// The guarded wrappers: the host's own application-module member, not the
// module's enumeration, is what reaches addProject and the host.
OwnedRef add_project_of_kind(Arguments args, Text kind) {
    OwnedRef member = host_application_kind(kind);
    return call_global(INTERNED("addProject"), args[0], args[1], args[2], args[3], args[4], member.get());
}

}  // namespace

OwnedRef published::addPipingProject(Arguments args) { return add_project_of_kind(args, INTERNED("Olvaris")); }

OwnedRef published::addStructureProject(Arguments args) {
    return add_project_of_kind(args, INTERNED("Kestrand"));
}

OwnedRef published::removeProject(Arguments args) {
    remove_folder_tree(args[0]);
    return OwnedRef::none();
}

}  // namespace brennic
