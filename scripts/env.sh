# Shared set-up for the run and test commands: finds the interpreters, makes
# the virtual environments and builds the module into them. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

find_cpython310() {
    local candidate
    for candidate in "${BRENNIC_PYTHON:-}" python3.10 \
        "${PYENV_ROOT:-$HOME/.pyenv}/versions/3.10.13/bin/python3.10" \
        /usr/bin/python3.10 /usr/local/bin/python3.10; do
        [ -n "$candidate" ] || continue
        if command -v "$candidate" >/dev/null 2>&1 \
            && "$candidate" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 10))' 2>/dev/null; then
            command -v "$candidate"
            return 0
        fi
    done
    # pyenv may know another 3.10 release.
    if command -v pyenv >/dev/null 2>&1; then
        local version
        version="$(pyenv versions --bare 2>/dev/null | grep -E '^3\.10\.[0-9]+$' | tail -n 1 || true)"
        if [ -n "$version" ]; then
            echo "$(pyenv root)/versions/$version/bin/python3.10"
            return 0
        fi
    fi
    echo "error: CPython 3.10 not found; install it (for example 'pyenv install 3.10') or set BRENNIC_PYTHON" >&2
    return 1
}

# find_pypy: Debian's PyPy with its development headers, installed when missing
# and the package manager is at hand.
find_pypy() {
    if ! command -v pypy3 >/dev/null 2>&1 || ! ls -d /usr/include/pypy3* >/dev/null 2>&1; then
        if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
            echo "== installing pypy3 and pypy3-dev" >&2
            apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pypy3 pypy3-dev >&2
        fi
    fi
    command -v pypy3
}

# find_mono: Mono's C# compiler and WindowsBase (Debian's mono-devel; mono-runtime alone lacks
# what pythonnet needs), installed when missing and the package manager is at hand.
find_mono() {
    if ! command -v mcs >/dev/null 2>&1 || ! ls /usr/lib/mono/4.5/WindowsBase.dll >/dev/null 2>&1; then
        if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
            echo "== installing mono-devel" >&2
            apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mono-devel >&2
        fi
    fi
    command -v mcs
}

# make_venv DIR PYTHON TOOLS...: a virtual environment with the build and test tools.
make_venv() {
    local venv="$1" python="$2"
    shift 2
    if [ ! -x "$venv/bin/python" ]; then
        "$python" -m venv "$venv"
    fi
    local stamp="$venv/.brennic-tools"
    local wanted="pip scikit-build-core cmake ninja $*"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
        "$venv/bin/python" -m pip install --quiet --upgrade pip
        "$venv/bin/python" -m pip install --quiet scikit-build-core cmake ninja "$@"
        echo "$wanted" > "$stamp"
    fi
}

# build_into VENV [VARIANT [NAME=VALUE...]]: builds the extension and installs both
# packages into VENV (incremental: each interpreter, and each build variant with its
# CMake settings NAME=VALUE, keeps its CMake build folder under build/).
build_into() {
    local venv="$1" variant="${2:-}"
    shift $(($# < 2 ? $# : 2))
    local tag define options=()
    tag="$("$venv/bin/python" -c 'import sys, sysconfig; print(sys.implementation.cache_tag + "-" + sysconfig.get_platform())')"
    for define in "$@"; do
        options+=(-C "cmake.define.$define")
    done
    "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps \
        -C "build-dir=$ROOT/build/$tag${variant:+-$variant}" "${options[@]}" "$ROOT"
}

# The packages of every CPython test environment.
CPYTHON_TEST_TOOLS=(pytest mypy tqdm distributed)

# ready_cpython / ready_pypy: the interpreter's environment, made and with the
# module built into it; prints the environment's python.
ready_cpython() {
    local python
    python="$(find_cpython310)"
    make_venv "$ROOT/.venv" "$python" "${CPYTHON_TEST_TOOLS[@]}" >&2
    build_into "$ROOT/.venv" >&2
    echo "$ROOT/.venv/bin/python"
}

# ready_dotnet: the CPython environment of the .NET host (pythonnet on Mono), a venv of its own as
# the simulated host refuses to stand in for a real clr, with the module built into it and the host's
# assemblies compiled into $DOTNET_BUILD (again only when a C# source changed); prints its python.
DOTNET_BUILD="$ROOT/build/dotnet"
ready_dotnet() {
    if [ -z "$(find_mono || true)" ]; then
        echo "error: Mono's mcs not found (install Debian's mono-devel, or set BRENNIC_SKIP_DOTNET=1)" >&2
        return 1
    fi
    local python
    python="$(find_cpython310)"
    make_venv "$ROOT/.venv-dotnet" "$python" pytest pythonnet tqdm distributed >&2
    build_into "$ROOT/.venv-dotnet" >&2
    "$ROOT/.venv-dotnet/bin/python" -m brennic_sim.dotnet_host build "$DOTNET_BUILD" >/dev/null
    echo "$ROOT/.venv-dotnet/bin/python"
}

# test_with_dotnet PYTEST_ARGS...: the suite against the .NET host, in a process of its own under
# a time limit (BRENNIC_DOTNET_TIMEOUT seconds), so that a call into Mono that hangs fails the run
# with a message saying so.
test_with_dotnet() {
    local python limit="${BRENNIC_DOTNET_TIMEOUT:-1200}" status=0
    python="$(ready_dotnet)"
    echo "== .NET host: CPython $("$python" -c 'import platform; print(platform.python_version())'), pythonnet, $(mono --version | head -n 1)"
    BRENNIC_HOST=dotnet BRENNIC_DOTNET_BUILD="$DOTNET_BUILD" timeout --kill-after=30 "$limit" \
        "$python" -m pytest -p no:cacheprovider "$@" || status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "error: the .NET run did not finish within ${limit}s and was stopped; a call into .NET hangs" \
             "(Mono deadlocks when several threads call into .NET at once: see the README)" >&2
    fi
    return "$status"
}

ready_pypy() {
    local pypy
    pypy="$(find_pypy || true)"
    if [ -z "$pypy" ]; then
        echo "error: pypy3 not found (install Debian's pypy3 and pypy3-dev, or set BRENNIC_SKIP_PYPY=1)" >&2
        return 1
    fi
    # No distributed here: it imports only with psutil<6, and its scheduler needs gc.callbacks,
    # which PyPy lacks; the Dask tests skip.
    make_venv "$ROOT/.venv-pypy" "$pypy" pytest tqdm >&2
    build_into "$ROOT/.venv-pypy" >&2
    echo "$ROOT/.venv-pypy/bin/python"
}

# ready_cpython_variant NAME NAME=VALUE...: as ready_cpython, for a build variant
# with its CMake settings, in its own environment (.venv-NAME) and build folder.
ready_cpython_variant() {
    local name="$1" venv="$ROOT/.venv-$1" python
    shift
    python="$(find_cpython310)"
    make_venv "$venv" "$python" "${CPYTHON_TEST_TOOLS[@]}" >&2
    build_into "$venv" "$name" "$@" >&2
    echo "$venv/bin/python"
}

# test_with_assertions PYTEST_ARGS...: the suite against a build with assert() and
# the C++ library's checks on and compiler warnings as errors, run in development
# mode with warnings as errors.
test_with_assertions() {
    local python
    python="$(ready_cpython_variant assertions BRENNIC_ASSERTIONS=ON CMAKE_COMPILE_WARNING_AS_ERROR=ON)"
    echo "== CPython $("$python" -c 'import platform; print(platform.python_version())'), assertions on, development mode"
    "$python" -X dev -m pytest -p no:cacheprovider -W error "$@"
}

# find_sanitizer_runtimes: the AddressSanitizer runtime of the C++ compiler, which must
# be loaded ahead of everything else into an interpreter built without it, and the C++
# runtime, so that the sanitizer finds the functions it wraps (exceptions thrown by the
# module). Both come with g++, installed when missing and the package manager is at hand.
find_sanitizer_runtimes() {
    local compiler="${CXX:-c++}" runtime
    if ! command -v "$compiler" >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
        echo "== installing g++" >&2
        apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++ >&2
    fi
    local name runtimes=()
    for name in libasan.so libstdc++.so; do
        runtime="$("$compiler" -print-file-name="$name" 2>/dev/null || true)"
        if [ ! -f "$runtime" ]; then
            echo "error: $compiler has no $name; install g++ or set BRENNIC_SKIP_SANITIZERS=1" >&2
            return 1
        fi
        runtimes+=("$runtime")
    done
    (IFS=:; echo "${runtimes[*]}")
}

# test_with_sanitizers PYTEST_ARGS...: the suite against an AddressSanitizer and
# UndefinedBehaviorSanitizer build, every Python allocation through malloc so that the
# sanitizer sees it. Any report, also from a subprocess, fails the run. Leaks at exit
# are not reported: the interpreter leaves its interned strings and other objects to the
# end of the process by design, and no report could tell ours from those; growth per
# call is what the suite's leak checks measure, in this build too.
test_with_sanitizers() {
    local python runtimes reports status=0
    runtimes="$(find_sanitizer_runtimes)"
    python="$(ready_cpython_variant sanitizers BRENNIC_SANITIZE=address,undefined BRENNIC_ASSERTIONS=ON)"
    reports="$ROOT/build/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    echo "== CPython $("$python" -c 'import platform; print(platform.python_version())'), AddressSanitizer and UndefinedBehaviorSanitizer"
    LD_PRELOAD="$runtimes" PYTHONMALLOC=malloc \
        ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$reports/asan" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
        "$python" -m pytest -p no:cacheprovider "$@" || status=$?
    if [ -n "$(ls -A "$reports")" ]; then
        cat "$reports"/* >&2
        echo "error: sanitizer reports (above)" >&2
        return 1
    fi
    return "$status"
}
