// Publication of the module's functions and their shared calling convention:
// every parameter positional-or-keyword and required, arguments passed on
// unconverted, fixed TypeError messages for a wrong call, then the function's
// precondition and guard, then its own steps.
#include "functions.hpp"

#include <array>
#include <cassert>
#include <utility>

namespace brennic {

namespace {

constexpr bool names_are_unique() {
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
        for (std::size_t j = i + 1; j < kFunctionCount; ++j) {
            if (std::string_view(kFunctions[i].name) == kFunctions[j].name) return false;
        }
    }
    return true;
}
static_assert(names_are_unique(), "a function is declared twice in kFunctions");

// "%.200s() takes %.8s %zd positional argument%.1s (%zd given)"
void raise_count_error(const FunctionSpec& spec, Py_ssize_t given) {
    const Py_ssize_t expected = static_cast<Py_ssize_t>(spec.parameter_count);
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", spec.name,
                 "exactly", expected, expected == 1 ? "" : "s", given);
}

// The parameter that `keyword` names (its position), or -1: by identity
// first, as keywords are usually interned, then by equality.
Py_ssize_t parameter_position(const FunctionSpec& spec, PyObject* keyword) {
    const Py_ssize_t count = static_cast<Py_ssize_t>(spec.parameter_count);
    for (Py_ssize_t p = 0; p < count; ++p) {
        if (spec.parameters[p].get() == keyword) return p;
    }
    for (Py_ssize_t p = 0; p < count; ++p) {
        const int equal = PyUnicode_Compare(keyword, spec.parameters[p]);
        if (equal == 0) return p;
        if (equal == -1 && PyErr_Occurred()) PyErr_Clear();
    }
    return -1;
}

// Fills `values` with the call's arguments in parameter order. Returns false
// with a TypeError set when the call breaks the convention.
bool parse_arguments(const FunctionSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     PyObject** values) {
    const Py_ssize_t count = static_cast<Py_ssize_t>(spec.parameter_count);
    const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);

    if (count == 0) {
        if (nkw > 0) {
            PyErr_Format(PyExc_TypeError, "%.200s() %s", spec.name, "takes no keyword arguments");
            return false;
        }
        if (nargs > 0) {
            PyErr_Format(PyExc_TypeError, "%.200s() %s (%zd given)", spec.name, "takes no arguments", nargs);
            return false;
        }
        return true;
    }

    if (nargs > count || (nkw == 0 && nargs != count)) {
        raise_count_error(spec, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < count; ++i) values[i] = i < nargs ? args[i] : nullptr;

    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        if (!PyUnicode_Check(keyword)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", spec.name);
            return false;
        }
        const Py_ssize_t position = parameter_position(spec, keyword);
        if (position < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", spec.name, keyword);
            return false;
        }
        if (position < nargs) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", spec.name,
                         keyword);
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

#if defined(_MSC_VER)
#define BRENNIC_NOINLINE __declspec(noinline)
#else
#define BRENNIC_NOINLINE __attribute__((noinline))
#endif

// A published function's own steps, where exceptions stop: one copy of the
// unwind tables for all the entry points.
BRENNIC_NOINLINE PyObject* invoke(Implementation implementation, PyObject* const* values) BRENNIC_BOUNDARY_NOEXCEPT {
    return at_boundary<PyObject*>(nullptr, [&] {
        PyObject* result = implementation(values).release();
        // A result, or an error raised as PyErrorSet: never neither.
        assert(result != nullptr && !PyErr_Occurred());
        return result;
    });
}

template <std::size_t Index>
PyObject* entry_point(PyObject* /*self*/, PyObject* const* args, Py_ssize_t nargsf,
                      PyObject* kwnames) BRENNIC_BOUNDARY_NOEXCEPT {
    constexpr const FunctionSpec& spec = kFunctions[Index];
    PyObject* parsed[kMaxParameters];
    PyObject* const* values = args;
    // A call by position alone passes its argument vector on as it is.
    if (kwnames != nullptr || PyVectorcall_NARGS(nargsf) != static_cast<Py_ssize_t>(spec.parameter_count)) {
        if (!parse_arguments(spec, args, PyVectorcall_NARGS(nargsf), kwnames, parsed)) return nullptr;
        values = parsed;
    }
    if (!spec.precondition()) return nullptr;
    if constexpr (spec.guard != Guard::None) {
        if (!guard_passes(spec.guard)) return nullptr;
    }
    return invoke(spec.implementation, values);
}

// The fast-call-with-keywords signature (spelled out: runtimes differ in the
// constness of the argument vector in their own typedef).
using FastEntryPoint = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

template <std::size_t... Index>
constexpr std::array<FastEntryPoint, sizeof...(Index)> make_entry_points(std::index_sequence<Index...>) {
    return {&entry_point<Index>...};
}

constexpr auto kEntryPoints = make_entry_points(std::make_index_sequence<kFunctionCount>());

// Method definitions must outlive the function objects: static storage.
PyMethodDef method_defs[kFunctionCount];

}  // namespace

void publish_functions(PyObject* module) {
    OwnedRef module_name = OwnedRef::borrow(INTERNED("brennic_computer.brennic_core"));
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    if (dict == nullptr) throw PyErrorSet();
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
        PyMethodDef& def = method_defs[i];
        def.ml_name = kFunctions[i].name;
        def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(kEntryPoints[i]));
        def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
        def.ml_doc = kFunctions[i].doc;
        OwnedRef function = require(PyCFunction_NewEx(&def, nullptr, module_name.get()));
        require_status(PyDict_SetItemString(dict, def.ml_name, function.get()));
    }
}

}  // namespace brennic
