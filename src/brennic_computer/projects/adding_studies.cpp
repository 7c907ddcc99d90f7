#include "../functions.hpp"
#include "../module_state.hpp"
#include "../python_ops.hpp"

namespace brennic {
namespace {

OwnedRef addStudy(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addStudy");
}

OwnedRef addPipingStudy(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addPipingStudy");
}

OwnedRef addStructureStudy(Arguments args) {
    (void)args;
    raise(PyExc_NotImplementedError, "addStructureStudy");
}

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
