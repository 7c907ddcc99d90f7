/*
 * Removes or duplicates a named study in a project stored in a directory by driving the host's
 * ProjectViewModel through the module's Python helpers. Each entry point loads the project
 * assembly, imports the view-model type and opens the project through open_project_with_study.
 * When the project file or the study is missing, the entry point returns None with nothing
 * changed. The view model acts on its current study, so each entry point makes the named study
 * current before deleting or duplicating it.
 */
#include "../functions.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {
namespace {

// A view model holding the project of `projectDirectory` with the study
// `studyName` in it; empty when there is no project file or no such study.
OwnedRef open_project_with_study(PyObject* project_view_model_type, PyObject* projectDirectory,
                                 PyObject* studyName) {
    OwnedRef projectFilename = project_file_of(projectDirectory);
    // The existence check comes first, so no view model is built for a directory without a project
    // file.
    if (!is_true(os_path(INTERNED("exists"), projectFilename.get()).get())) return OwnedRef();
    // The type is called with one None argument to make an empty view model, which LoadFromFile
    // then fills.
    OwnedRef projectViewModel = call(project_view_model_type, Py_None);
    call_method(projectViewModel.get(), INTERNED("LoadFromFile"), projectFilename.get());
    OwnedRef study = call_method(projectViewModel.get(), INTERNED("GetStudy"), studyName);
    // GetStudy gives None for an unknown name; that case, like the missing file, yields an empty
    // reference.
    if (!not_equals(study.get(), Py_None)) return OwnedRef();
    return projectViewModel;
}

}  // namespace

OwnedRef published::removeStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];

    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Project.dll"));
    OwnedRef project_view_model_type = import_from(INTERNED("Brennic.Olvaris.Project"), INTERNED("ProjectViewModel"));
    OwnedRef projectViewModel = open_project_with_study(project_view_model_type.get(), projectDirectory, studyName);
    if (!projectViewModel) return OwnedRef::none();

    // DeleteCurrentStudy takes no name, so without this step it would delete whichever study
    // happened to be current after loading.
    call_method(projectViewModel.get(), INTERNED("SetCurrentStudy"), studyName);
    call_method(projectViewModel.get(), INTERNED("DeleteCurrentStudy"));
    return OwnedRef::none();
}

OwnedRef published::duplicateStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];
    PyObject* copyStudyName = args[2];

    // The host's duplication needs the helper assembly in place first.
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Helper.dll"));
    call_global(INTERNED("load_dll"), INTERNED("Brennic.Olvaris.Project.dll"));
    OwnedRef project_view_model_type = import_from(INTERNED("Brennic.Olvaris.Project"), INTERNED("ProjectViewModel"));
    OwnedRef projectViewModel = open_project_with_study(project_view_model_type.get(), projectDirectory, studyName);
    if (!projectViewModel) return OwnedRef::none();

    call_method(projectViewModel.get(), INTERNED("SetCurrentStudy"), studyName);
    call_method(projectViewModel.get(), INTERNED("DuplicateCurrentStudy"));
    // The copy is current after duplication; its name is the host's choice.
    OwnedRef newStudyName = call_method(projectViewModel.get(), INTERNED("GetCurrentStudyName"));
    // Making the read-back name current again before renaming keeps RenameCurrentStudy on the
    // copy, whose name then becomes copyStudyName.
    call_method(projectViewModel.get(), INTERNED("SetCurrentStudy"), newStudyName.get());
    call_method(projectViewModel.get(), INTERNED("RenameCurrentStudy"), copyStudyName);
    return OwnedRef::none();
}

}  // namespace brennic
