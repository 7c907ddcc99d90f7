// The module's str constants (names, keys, file names, messages), each
// made once per process at module exec, interned, and kept for good.
// INTERNED("text") finds a text's entry at compile time; a text missing from
// the table does not compile.
#pragma once

#include "py_ref.hpp"

#include <cstddef>
#include <string_view>

namespace brennic {

inline constexpr std::string_view kInternedTexts[] = {
    // Module frame.
    "__builtins__", "__import__", "__name__", "__file__", "__spec__", "__module__", "__qualname__",
    "__prepare__", "__mro__", "__dict__", "__get__", "__enter__", "__exit__", "_initializing", "name",
    "path", "", ".", "<unknown module name>", "unknown location", "cannot import name '", "' from '",
    "' (", ")", "' from partially initialized module '", "' (most likely due to a circular import) (",
    "enum", "Enum", "BrennicModule", "All", "Olvaris", "Kestrand", "brennic_computer.brennic_core",
    "os", "clr", "ctypes", "pythoncom", "json", "threading", "shutil", "tempfile", "uuid", "print", "open",
    "_validSetup_", "_validOlvaris_", "_validKestrand_", "_settingsPath_", "_dataSourcesPath_",
    "_CultureInfo_", "_exePath_", "_dllPath_", "_Dodiz_", "_Norvex_", "_dlls_", "_Solution_", "_dataPath_",
    "_projectPath_", "_Application_", "_commandController_", "_tempDirectory_",
    "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\Olvaris.settings",
    "C:\\ProgramData\\Brennic\\Olvaris\\Settings\\DataSources.settings",
    "Invalid setup! Please call 'from brennic_computer import setup_brennic_computer' and set up with "
    "Olvaris installation directory.",
    // Parameter names.
    "olvaris_installation_directory", "brennicModule", "dllname", "settings", "dataSources",
    "tarnelFilename", "tarnel", "directory", "module", "filename", "solvername", "sandbox", "ext",
    "instance", "indent", "className", "commandName", "command", "folderName", "folderDirectory",
    "projectName", "studyName", "screenWidth", "screenheight", "projectDirectory", "copyStudyName",
    // The runtime's and the platform's names.
    "join", "exists", "isdir", "isfile", "dirname", "basename", "splitext", "split", "realpath", "normcase",
    "curdir", "pardir", "listdir", "makedirs", "remove", "chdir", "rmtree", "copy", "copytree",
    "dirs_exist_ok", "gettempdir", "uuid4", "load", "encoding", "utf-8", "r", "AddReference", "CDLL",
    "CoInitialize", "CoUninitialize", "Thread", "target", "args", "setDaemon", "start",
    "current_thread", "register", "append", "make", "failed", "handing_back", "lower", "endswith", "Dispose",
    // Setup and loading.
    "mscorlib", "System.Globalization", "CultureInfo", "System.Threading", "CurrentThread",
    "CurrentCulture", "CurrentUICulture", "en-US", "Extensions", "The directory '", "' does not exist.",
    "Brennic.SDK", "Brennic.SDK.dll", "Brennic.Helper.dll", "Brennic.Olvaris.Core",
    "Brennic.Olvaris.Core.dll", "Brennic.Olvaris.Project", "Brennic.Olvaris.Project.dll",
    "Brennic.Norvex.Core", "Brennic.Norvex.Core.dll", "Brennic.Dodiz.Core", "Brennic.Dodiz.Core.dll",
    "Brennic.Norvex.lib", "BrennicApplication", "CommandController", "SetApplication", "DLL '",
    "' not found.", " loaded", "FindSolverPaths", "FindDataProjectPaths", "load_dll", "Families", "Name",
    "SubFamilies", "PATH", "Settings", "Value", "DODIZ", "WINDOWS SOLVER PATH", "NORVEX", "SOLVER PATH",
    "CurrentDatasDirectory", "CurrentProjectsDirectory",
    // Models.
    "Model", "Layer", "Layers", "Add", "0", "LoadFromFile", "SaveToFile", "writeFreFile", "find_first_file",
    ".tarnel", "createTarnel", "NorvexLibrary", "Initialize", "Invalid setup! Brennic.Norvex.lib not found!",
    "GetSettingsController", "GetSettingValue", "MAX FIELD LENGTH", "ROTATION UNITS", "Degrees",
    "Milliradians", "GENERATE RESTRAINTS INLINE", "GENERATE DLCS INLINE", "GENERATE INDI INLINE", "OLVARIS",
    "USE IMPERIAL NOTATION", "WriteFreFile", ".fre", "conception.fre", "CustomCommand", "model",
    "NeedToReloadModelAfterCommand", "NeedToSaveModelAfterCommand", "AddCommand",
    // Solving.
    "Invalid filename", "Invalid tarnel", "Invalid tarnel.", "disposeSolution", "loadTarnel",
    "PipingCode", "StructureCode", "CalculationCode", "solvePipingModel", "solveStructureModel",
    ".thf", "The tarnel is not a piping model.", "The tarnel is not a structure model.", "Dodiz", "Norvex",
    "_DodizSolve", "_NorvexSolve", "Invalid solver name. use 'Dodiz' or 'Norvex'.", "NorvexSolver",
    "DodizSolver", "Solution", "IgnoreWarnings", "Run", "GetAnalysisModel", "BuildAnalysisModel",
    "Impossible to delete temp directory :",
    // Projects and studies.
    ".project", "System.Windows", "Point", "ProjectViewModel", "CreateNewProject", "GetStudy",
    "AddEmptyStudy", "SetCurrentStudy", "DeleteCurrentStudy", "DuplicateCurrentStudy", "GetCurrentStudyName",
    "RenameCurrentStudy", "addProject", "addStudy",
    // Introspection.
    "BrennicClassInspector", "ExportObjectToJson", "FindNamespaceAndAssemblyFromClassName", "Item1", "Item2",
};

inline constexpr std::size_t kInternedCount = sizeof kInternedTexts / sizeof kInternedTexts[0];

// The entry of `text` in the table, or kInternedCount when it has none.
constexpr std::size_t interned_index(std::string_view text) {
    for (std::size_t i = 0; i < kInternedCount; ++i) {
        if (kInternedTexts[i] == text) return i;
    }
    return kInternedCount;
}

// The table's characters one after the other, with each text's end: data
// without addresses in it, which the loader need not relocate.
constexpr std::size_t packed_size() {
    std::size_t total = 0;
    for (std::string_view text : kInternedTexts) total += text.size();
    return total;
}

struct PackedTexts {
    char characters[packed_size() + 1] = {};
    std::size_t ends[kInternedCount] = {};
};

constexpr PackedTexts pack_texts() {
    PackedTexts packed;
    std::size_t end = 0;
    for (std::size_t i = 0; i < kInternedCount; ++i) {
        for (char c : kInternedTexts[i]) packed.characters[end++] = c;
        packed.ends[i] = end;
    }
    return packed;
}

// The table's objects, made by make_interned_texts().
extern PyObject* interned_texts[kInternedCount];

// A text of the table: its entry, and its str object once made.
struct Text {
    std::size_t index;
    PyObject* get() const noexcept { return interned_texts[index]; }
    operator PyObject*() const noexcept { return get(); }
};

template <std::size_t Index>
constexpr Text interned_text() noexcept {
    static_assert(Index < kInternedCount, "text missing from kInternedTexts (interned.hpp)");
    return Text{Index};
}

#define INTERNED(literal) (::brennic::interned_text<::brennic::interned_index(literal)>())

// Makes the table's objects (once per process, at module exec).
void make_interned_texts();

}  // namespace brennic
