// The published functions of brennic_core, each declared once below: its
// name, its guard, its implementation and its help text. The parameters are
// those of the help text's signature line, read at compile time, so that the
// count, the names and the signature line cannot disagree; the table's order
// is the publication order, and an entry missing or malformed does not compile.
#pragma once

#include "interned.hpp"
#include "module_state.hpp"

#include <cstddef>
#include <string_view>

namespace brennic {

// Sizes both each spec's parameters array and the stack buffer that an entry point parses keyword
// calls into. The longest signature in the table, addProject, has six parameters, so lowering this
// value makes that row stop compilation.
inline constexpr std::size_t kMaxParameters = 6;

// The arguments of one call, in parameter order (borrowed for the call).
using Arguments = PyObject* const*;

using Implementation = OwnedRef (*)(Arguments args);

// A test made before the guard: false, with the error set, to refuse the call.
using Precondition = bool (*)() noexcept;

// The precondition of most functions: none.
constexpr bool no_precondition() noexcept { return true; }

// The solve operations' one: no other thread is solving (solve_tracking.hpp).
bool no_other_thread_solving() noexcept;

// One row of kFunctions. Because kFunctions is constexpr, the constructor runs only at compile
// time, so each of its throw expressions turns a malformed row into a compile error rather than a
// runtime exception.
struct FunctionSpec {
    // Serves as the published attribute name and as the prefix of every TypeError message. It must
    // be unique across the table, which a static_assert in function_table.cpp checks, and the help
    // text must begin with it.
    const char* name;
    // With Guard::None the entry point drops the guard check entirely, by if constexpr, rather
    // than testing it at call time.
    Guard guard;  // applied by the function's entry point before its own steps
    // Must return a non-null reference with no error set. Failures are thrown as PyErrorSet, and
    // invoke's boundary turns them into a null return.
    Implementation implementation;
    // Becomes ml_doc, so Python's help shows the very signature line that the constructor parses.
    const char* doc;
    // Runs after the arguments are parsed and before the guard. The default accepts every call.
    Precondition precondition = no_precondition;
    // Filled in by the constructor, never passed in. It is zero for an empty signature such as
    // createPipingTarnel().
    std::size_t parameter_count = 0;
    // Only the first parameter_count entries are meaningful. parse_arguments compares keywords
    // against their str objects, which exist only after make_interned_texts has run at module
    // exec.
    Text parameters[kMaxParameters] = {};

    // Reads the parameters from the signature line "name(a, b)" that starts
    // the help text (followed by an empty line); a help text that does not
    // start so, or a parameter missing from kInternedTexts, stops compilation.
    constexpr FunctionSpec(const char* function_name, Guard function_guard, Implementation function,
                           const char* help_text, Precondition before_guard = no_precondition)
        : name(function_name), guard(function_guard), implementation(function), doc(help_text),
          precondition(before_guard) {
        // The string_view ends at the literal's first NUL, so the help text's signature must come
        // before any embedded NUL.
        const std::string_view text(help_text);
        const std::string_view own_name(function_name);
        // The second substr is reached only when the text begins with the name, so its start never
        // lies past the text's end. For solve, the text must begin with "solve(".
        if (text.substr(0, own_name.size()) != own_name || text.substr(own_name.size(), 1) != "(") {
            throw "the help text does not start with the function's name and '('";
        }
        // Starts just past '('. For "solve(filename, solvername, sandbox)" that is 5 + 1 = 6.
        std::size_t position = own_name.size() + 1;
        const std::size_t close = text.find(')', position);
        // The first ')' must close the first line. If the signature lacks one but the prose
        // contains one, the "\n\n" test after it rejects the row.
        if (close == std::string_view::npos || text.substr(close + 1, 2) != "\n\n") {
            throw "the signature line does not end with ')' and an empty line";
        }
        // Splits only on ", " exactly, so "a,b" stays a single name that kInternedTexts lacks, and
        // compilation stops. For createPipingTarnel() position already equals close, so the loop
        // never runs and the count stays zero.
        while (position < close) {
            std::size_t end = text.find(", ", position);
            // A separator found after ')' belongs to the prose, so the last name ends at close
            // instead.
            if (end == std::string_view::npos || end > close) end = close;
            // Checked before writing, so a seventh name stops compilation rather than being
            // written past the array.
            if (parameter_count == kMaxParameters) throw "more parameters than kMaxParameters";
            // For solve, the first pass reads "filename" from 6 up to the separator at 14, and
            // position then moves to 16 for "solvername".
            const std::size_t index = interned_index(text.substr(position, end - position));
            if (index == kInternedCount) throw "a parameter name is missing from kInternedTexts";
            // Stored as an index, not an object pointer, so the row stays a constant expression.
            // Text looks the str object up when it is used.
            parameters[parameter_count++] = Text{index};
            // After the last name, position jumps to close, which ends the loop.
            position = end == close ? close : end + 2;
        }
    }
};

namespace published {
// Setup and environment.
OwnedRef setup_brennic_computer(Arguments);
OwnedRef load_dll(Arguments);
OwnedRef load_dll_c(Arguments);
OwnedRef FindSolverPaths(Arguments);
OwnedRef FindDataProjectPaths(Arguments);
// Models.
OwnedRef loadTarnel(Arguments);
OwnedRef saveTarnel(Arguments);
OwnedRef getTarnel(Arguments);
// Its row uses Guard::None, while createPipingTarnel and createStructureTarnel use Guard::Plain.
OwnedRef createTarnel(Arguments);
OwnedRef createPipingTarnel(Arguments);
OwnedRef createStructureTarnel(Arguments);
OwnedRef writeFreFile(Arguments);
OwnedRef createCommand(Arguments);
OwnedRef executeCommand(Arguments);
// Solving.
OwnedRef solve(Arguments);
// Its row has no guard and no precondition, so it can be called before setup.
OwnedRef disposeSolution(Arguments);
// Its row uses Guard::Olvaris and shares the no_other_thread_solving precondition with solve and
// solveStructureModel.
OwnedRef solvePipingModel(Arguments);
// Its row uses Guard::Kestrand. Like solvePipingModel, it is refused while another thread is
// solving.
OwnedRef solveStructureModel(Arguments);
// Published as "_NorvexSolve": the table's name field, not this C++ name, decides the Python
// attribute and the help text's prefix.
OwnedRef NorvexSolve(Arguments);
// Published as "_DodizSolve", for the same reason as NorvexSolve.
OwnedRef DodizSolve(Arguments);
// Projects and studies.
OwnedRef addProjectFolder(Arguments);
OwnedRef removeProjectFolder(Arguments);
// Takes six parameters, the most of any row, which is exactly kMaxParameters.
OwnedRef addProject(Arguments);
// Its row uses Guard::Olvaris. It takes addProject's parameters except module.
OwnedRef addPipingProject(Arguments);
// Its row uses Guard::Kestrand. It takes addProject's parameters except module.
OwnedRef addStructureProject(Arguments);
OwnedRef removeProject(Arguments);
// Takes five parameters with no guard. The piping and structure variants drop module and use the
// Olvaris and Kestrand guards.
OwnedRef addStudy(Arguments);
OwnedRef addPipingStudy(Arguments);
OwnedRef addStructureStudy(Arguments);
OwnedRef removeStudy(Arguments);
OwnedRef duplicateStudy(Arguments);
// Utilities and introspection.
OwnedRef find_first_file(Arguments);
OwnedRef copyDirectoryToTemp(Arguments);
OwnedRef inspectClass(Arguments);
OwnedRef findNameSpaceAndAssembly(Arguments);
}  // namespace published

// The module's functions in publication order.
inline constexpr FunctionSpec kFunctions[] = {
    {"setup_brennic_computer", Guard::None, published::setup_brennic_computer,
     "setup_brennic_computer(olvaris_installation_directory, brennicModule)\n"
     "\n"
     "Setup the Brennic Computer by defining its installation's directory and the module to use.\n"
     "Example : \n"
     "\n"
     "   import brennic_computer as cc\n"
     "   valid = cc.setup_brennic_computer(\"C:\\Program Files\\Brennic\\Olvaris 20XX.Y\", "
     "cc.BrennicModule.Olvaris)\n"
     "\n"
     "brennicModule can be:\n"
     "- cc.BrennicModule.All\n"
     "- cc.BrennicModule.Olvaris\n"
     "- cc.BrennicModule.Kestrand"},
    {"load_dll", Guard::Plain, published::load_dll,
     "load_dll(dllname)\n"
     "\n"
     "Load a .NET DLL from assembly name."},
    {"load_dll_c", Guard::Plain, published::load_dll_c,
     "load_dll_c(dllname)\n"
     "\n"
     "Load a C++ DLL from name.\n"
     "For internal use only."},
    {"FindSolverPaths", Guard::None, published::FindSolverPaths,
     "FindSolverPaths(settings)\n"
     "\n"
     "Return the path of Dodiz solver and Norvex solver in the current settings json object.\n"
     "None if not defined."},
    {"FindDataProjectPaths", Guard::None, published::FindDataProjectPaths,
     "FindDataProjectPaths(dataSources)\n"
     "\n"
     "Return the path of the datas and of the projets in the current settings json object."},
    {"loadTarnel", Guard::Plain, published::loadTarnel,
     "loadTarnel(tarnelFilename)\n"
     "\n"
     "Load a tarneL based on its filename.\n"
     "Return the tarneL class if exists. None otherwise."},
    {"saveTarnel", Guard::Plain, published::saveTarnel,
     "saveTarnel(tarnel, tarnelFilename)\n"
     "\n"
     "Save the tarnel with its filename. It will also save a fre file with the same name."},
    {"getTarnel", Guard::Plain, published::getTarnel,
     "getTarnel(directory)\n"
     "\n"
     "Return the first tarnel filename in the directory or empty string if doesn't exist."},
    {"createTarnel", Guard::None, published::createTarnel,
     "createTarnel(module)\n"
     "\n"
     "For internal use."},
    {"createPipingTarnel", Guard::Plain, published::createPipingTarnel,
     "createPipingTarnel()\n"
     "\n"
     "Return an empty piping model with layer 0."},
    {"createStructureTarnel", Guard::Plain, published::createStructureTarnel,
     "createStructureTarnel()\n"
     "\n"
     "Return an empty piping model with layer 0."},
    {"solve", Guard::Plain, published::solve,
     "solve(filename, solvername, sandbox)\n"
     "\n"
     "Solve a piping/structure tarneL with use of a solver in a sandbox or not.\n"
     "solvername can be 'Dodiz' or 'Norvex'.\n"
     "The path of the selected solver must exist in Olvaris's settings.\n"
     "Return a Solution object or None if invalid filename or solvername.",
     no_other_thread_solving},
    {"disposeSolution", Guard::None, published::disposeSolution,
     "disposeSolution()\n"
     "\n"
     "Close the solution file and free the memory."},
    {"solvePipingModel", Guard::Olvaris, published::solvePipingModel,
     "solvePipingModel(tarnel, tarnelFilename, solvername, directory)\n"
     "\n"
     "Solve a piping tarneL with use of a solver.\n"
     "solvername can be 'Dodiz' or 'Norvex'.\n"
     "The path of the selected solver must exist in Olvaris's settings.\n"
     "Return a Solution object.",
     no_other_thread_solving},
    {"solveStructureModel", Guard::Kestrand, published::solveStructureModel,
     "solveStructureModel(tarnel, tarnelFilename, directory)\n"
     "\n"
     "Solve a structure tarneL with use of a Dodiz solver.\n"
     "The path of Dodiz solver must exist in Olvaris's settings.\n"
     "Return a Solution object.",
     no_other_thread_solving},
    {"_NorvexSolve", Guard::None, published::NorvexSolve,
     "_NorvexSolve(tarnel, tarnelFilename, directory)\n"
     "\n"
     "Private method.\n"
     "Solve a tarnel with Norvex solver in directory.\n"
     "Global _Norvex_ path exists.\n"
     "Fill the global variable _Solution_ "},
    {"_DodizSolve", Guard::None, published::DodizSolve,
     "_DodizSolve(tarnel, tarnelFilename, directory)\n"
     "\n"
     "Private method.\n"
     "Solve a tarnel with Dodiz solver in directory.\n"
     "Global _Dodiz_ path exists.\n"
     "Fill the global variable _Solution_ "},
    {"find_first_file", Guard::None, published::find_first_file,
     "find_first_file(directory, ext)\n"
     "\n"
     "Return the first file with extension = ext in directory or empty string if not exists."},
    {"copyDirectoryToTemp", Guard::None, published::copyDirectoryToTemp,
     "copyDirectoryToTemp(directory)\n"
     "\n"
     "Return a unic temporary directory with all the content of directory.\n"
     "Return an empty string if a problem occurs."},
    {"inspectClass", Guard::Plain, published::inspectClass,
     "inspectClass(instance, indent)\n"
     "\n"
     "Return a json structure with all properties and public method of an instance or a class.\n"
     "indent = True for indented json"},
    {"findNameSpaceAndAssembly", Guard::Plain, published::findNameSpaceAndAssembly,
     "findNameSpaceAndAssembly(className)\n"
     "\n"
     "Return the c# namespace and assembly of a className.\n"
     "Return None if doesn't exists in Olvaris installation."},
    {"writeFreFile", Guard::Plain, published::writeFreFile,
     "writeFreFile(tarnel, tarnelFilename)\n"
     "\n"
     "Write the fre file corresponding to the tarnel in the directory with respect of the settings."},
    {"createCommand", Guard::Plain, published::createCommand,
     "createCommand(commandName, tarnel)\n"
     "\n"
     "Create a custom command based on its name."},
    {"executeCommand", Guard::Plain, published::executeCommand,
     "executeCommand(command)\n"
     "\n"
     "Execute the custom command on current tarneL. You need to save the tarneL manually!"},
    {"addProjectFolder", Guard::Plain, published::addProjectFolder,
     "addProjectFolder(directory, folderName)\n"
     "\n"
     "Add a project folder in directory. Return the folder path or an empty string if already exist or "
     "problem."},
    {"removeProjectFolder", Guard::Plain, published::removeProjectFolder,
     "removeProjectFolder(folderDirectory)\n"
     "\n"
     "Try to remove a folder by its path."},
    {"addProject", Guard::None, published::addProject,
     "addProject(directory, projectName, studyName, screenWidth, screenheight, module)\n"
     "\n"
     "For internal use."},
    {"addPipingProject", Guard::Olvaris, published::addPipingProject,
     "addPipingProject(directory, projectName, studyName, screenWidth, screenheight)\n"
     "\n"
     "Add a project (projectName) with a piping study (studyName). Return the project directory if succed, "
     "empty string otherwise."},
    {"addStructureProject", Guard::Kestrand, published::addStructureProject,
     "addStructureProject(directory, projectName, studyName, screenWidth, screenheight)\n"
     "\n"
     "Add a project (projectName) with a structure study (studyName). Return the project directory if "
     "succed, empty string otherwise."},
    {"removeProject", Guard::Plain, published::removeProject,
     "removeProject(projectDirectory)\n"
     "\n"
     "Try to remove a project by its path."},
    {"addStudy", Guard::None, published::addStudy,
     "addStudy(projectDirectory, studyName, screenWidth, screenheight, module)\n"
     "\n"
     "For internal use."},
    {"addPipingStudy", Guard::Olvaris, published::addPipingStudy,
     "addPipingStudy(projectDirectory, studyName, screenWidth, screenheight)\n"
     "\n"
     "Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or "
     "None otherwise."},
    {"addStructureStudy", Guard::Kestrand, published::addStructureStudy,
     "addStructureStudy(projectDirectory, studyName, screenWidth, screenheight)\n"
     "\n"
     "Add a piping study (studyName) in project (projectDirectory). Return a StudyModel if no problem or "
     "None otherwise."},
    {"removeStudy", Guard::Plain, published::removeStudy,
     "removeStudy(projectDirectory, studyName)\n"
     "\n"
     "Try to delete the study (studyName) in project (projectDirectory). There must be at least one study "
     "in the project."},
    {"duplicateStudy", Guard::Plain, published::duplicateStudy,
     "duplicateStudy(projectDirectory, studyName, copyStudyName)\n"
     "\n"
     "Duplicate a study (studyName) in project (projectDirectory). The duplicated study will have "
     "copyStudyName as name if possible."},
};

// Derived from the array's size. function_table.cpp instantiates one entry point and fills one
// PyMethodDef per row from this count.
inline constexpr std::size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
// Pins the row count, so a row added or lost while editing fails compilation until this number is
// updated as well.
static_assert(kFunctionCount == 35, "the module publishes 35 functions");

// Creates the function objects and binds them in the module namespace, in
// publication order.
void publish_functions(PyObject* module);

}  // namespace brennic
