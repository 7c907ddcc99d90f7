// Publication of the module's functions and their shared calling convention:
// every parameter positional-or-keyword and required, arguments passed on
// unconverted, and fixed TypeError messages for a wrong call.
#include "functions.hpp"

#include "module_state.hpp"

#include <array>
#include <cassert>
#include <new>
#include <utility>

namespace brennic {

namespace {

// Publication order of the module body.
const std::array<const FunctionSpec*, 35> kFunctions = {
    &setup_brennic_computer_spec,
    &load_dll_spec,
    &load_dll_c_spec,
    &FindSolverPaths_spec,
    &FindDataProjectPaths_spec,
    &loadTarnel_spec,
    &saveTarnel_spec,
    &getTarnel_spec,
    &createTarnel_spec,
    &createPipingTarnel_spec,
    &createStructureTarnel_spec,
    &solve_spec,
    &disposeSolution_spec,
    &solvePipingModel_spec,
    &solveStructureModel_spec,
    &NorvexSolve_spec,
    &DodizSolve_spec,
    &find_first_file_spec,
    &copyDirectoryToTemp_spec,
    &inspectClass_spec,
    &findNameSpaceAndAssembly_spec,
    &writeFreFile_spec,
    &createCommand_spec,
    &executeCommand_spec,
    &addProjectFolder_spec,
    &removeProjectFolder_spec,
    &addProject_spec,
    &addPipingProject_spec,
    &addStructureProject_spec,
    &removeProject_spec,
    &addStudy_spec,
    &addPipingStudy_spec,
    &addStructureStudy_spec,
    &removeStudy_spec,
    &duplicateStudy_spec,
};

// "%.200s() takes %.8s %zd positional argument%.1s (%zd given)"
void raise_count_error(const FunctionSpec& spec, Py_ssize_t given) {
    const Py_ssize_t expected = static_cast<Py_ssize_t>(spec.parameter_count);
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 spec.name, "exactly", expected, expected == 1 ? "" : "s", given);
}

// Fills `values` with the call's arguments in parameter order. Returns false
// with a TypeError set when the call breaks the convention.
bool parse_arguments(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** values) {
    const Py_ssize_t count = static_cast<Py_ssize_t>(spec.parameter_count);
    const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);

    if (count == 0) {
        if (nkw > 0) {
            PyErr_Format(PyExc_TypeError, "%.200s() %s", spec.name, "takes no keyword arguments");
            return false;
        }
        if (nargs > 0) {
            PyErr_Format(PyExc_TypeError, "%.200s() %s (%zd given)", spec.name,
                         "takes no arguments", nargs);
            return false;
        }
        return true;
    }

    if (nargs > count || (nkw == 0 && nargs != count)) {
        raise_count_error(spec, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) values[i] = args[i];

    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        if (!PyUnicode_Check(keyword)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", spec.name);
            return false;
        }
        Py_ssize_t position = -1;
        for (Py_ssize_t p = 0; p < count; ++p) {
            if (PyUnicode_CompareWithASCIIString(keyword, spec.parameters[p]) == 0) {
                position = p;
                break;
            }
        }
        if (position < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", spec.name,
                         keyword);
            return false;
        }
        if (position < nargs) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                         spec.name, keyword);
            return false;
        }
        values[position] = args[nargs + k];
    }

    for (Py_ssize_t p = nargs; p < count; ++p) {
        if (values[p] == nullptr) {
            raise_count_error(spec, p);
            return false;
        }
    }
    return true;
}

template <std::size_t Index>
PyObject* entry_point(PyObject* /*self*/, PyObject* const* args, Py_ssize_t nargsf,
                      PyObject* kwnames) BRENNIC_BOUNDARY_NOEXCEPT {
    const FunctionSpec& spec = *kFunctions[Index];
    PyObject* values[kMaxParameters] = {};
    if (!parse_arguments(spec, args, PyVectorcall_NARGS(nargsf), kwnames, values)) return nullptr;
    return at_boundary<PyObject*>(nullptr, [&] {
        PyObject* result = spec.implementation(values).release();
        // A result, or an error raised as PyErrorSet: never neither.
        assert(result != nullptr && !PyErr_Occurred());
        return result;
    });
}

// The fast-call-with-keywords signature (spelled out: runtimes differ in the
// constness of the argument vector in their own typedef).
using FastEntryPoint = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

template <std::size_t... Index>
constexpr std::array<FastEntryPoint, sizeof...(Index)> make_entry_points(
    std::index_sequence<Index...>) {
    return {&entry_point<Index>...};
}

const auto kEntryPoints = make_entry_points(std::make_index_sequence<kFunctions.size()>());

// Method definitions must outlive the function objects: static storage.
std::array<PyMethodDef, kFunctions.size()> method_defs{};

}  // namespace

void publish_functions(PyObject* module) {
    OwnedRef module_name = require(PyUnicode_FromString(kQualifiedName));
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    if (dict == nullptr) throw PyErrorSet();
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        PyMethodDef& def = method_defs[i];
        def.ml_name = kFunctions[i]->name;
        def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(kEntryPoints[i]));
        def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
        def.ml_doc = kFunctions[i]->doc;
        OwnedRef function = require(PyCFunction_NewEx(&def, nullptr, module_name.get()));
        require_status(PyDict_SetItemString(dict, def.ml_name, function.get()));
    }
}

}  // namespace brennic
