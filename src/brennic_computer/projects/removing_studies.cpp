#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"
#include "project_common.hpp"

namespace brennic {
namespace {

// A view model holding the project of `projectDirectory` with the study
// `studyName` in it; empty when there is no project file or no such study.
OwnedRef open_project_with_study(PyObject* project_view_model_type, PyObject* projectDirectory,
                                 PyObject* studyName) {
    OwnedRef projectFilename = project_file_of(projectDirectory);
    if (!is_true(os_path("exists", {projectFilename.get()}).get())) return OwnedRef();
    OwnedRef projectViewModel = call(project_view_model_type, {Py_None});
    call_method(projectViewModel.get(), "LoadFromFile", {projectFilename.get()});
    OwnedRef study = call_method(projectViewModel.get(), "GetStudy", {studyName});
    if (!not_equals(study.get(), Py_None)) return OwnedRef();
    return projectViewModel;
}

OwnedRef removeStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];

    apply_guard(Guard::Plain);
    call_global("load_dll", {str("Brennic.Olvaris.Project.dll").get()});
    OwnedRef project_view_model_type = import_from("Brennic.Olvaris.Project", "ProjectViewModel");
    OwnedRef projectViewModel =
        open_project_with_study(project_view_model_type.get(), projectDirectory, studyName);
    if (!projectViewModel) return OwnedRef::none();

    call_method(projectViewModel.get(), "SetCurrentStudy", {studyName});
    call_method(projectViewModel.get(), "DeleteCurrentStudy", {});
    return OwnedRef::none();
}

OwnedRef duplicateStudy(Arguments args) {
    PyObject* projectDirectory = args[0];
    PyObject* studyName = args[1];
    PyObject* copyStudyName = args[2];

    apply_guard(Guard::Plain);
    // The host's duplication needs the helper assembly in place first.
    call_global("load_dll", {str("Brennic.Helper.dll").get()});
    call_global("load_dll", {str("Brennic.Olvaris.Project.dll").get()});
    OwnedRef project_view_model_type = import_from("Brennic.Olvaris.Project", "ProjectViewModel");
    OwnedRef projectViewModel =
        open_project_with_study(project_view_model_type.get(), projectDirectory, studyName);
    if (!projectViewModel) return OwnedRef::none();

    call_method(projectViewModel.get(), "SetCurrentStudy", {studyName});
    call_method(projectViewModel.get(), "DuplicateCurrentStudy", {});
    // The copy is current after duplication; its name is the host's choice.
    OwnedRef newStudyName = call_method(projectViewModel.get(), "GetCurrentStudyName", {});
    call_method(projectViewModel.get(), "SetCurrentStudy", {newStudyName.get()});
    call_method(projectViewModel.get(), "RenameCurrentStudy", {copyStudyName});
    return OwnedRef::none();
}

}  // namespace

extern const FunctionSpec removeStudy_spec = {
    "removeStudy",
    {"projectDirectory", "studyName"},
    2,
    "removeStudy(projectDirectory, studyName)\n"
    "\n"
    "Try to delete the study (studyName) in project (projectDirectory). There must be at least one study in the project.",
    removeStudy,
};

extern const FunctionSpec duplicateStudy_spec = {
    "duplicateStudy",
    {"projectDirectory", "studyName", "copyStudyName"},
    3,
    "duplicateStudy(projectDirectory, studyName, copyStudyName)\n"
    "\n"
    "Duplicate a study (studyName) in project (projectDirectory). The duplicated study will have copyStudyName as name if possible.",
    duplicateStudy,
};

}  // namespace brennic
