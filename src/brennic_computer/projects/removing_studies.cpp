#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef removeStudy(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "removeStudy");
}

OwnedRef duplicateStudy(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "duplicateStudy");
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
