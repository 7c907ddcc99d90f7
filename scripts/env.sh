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

# build_into VENV: builds the extension and installs both packages into VENV
# (incremental: each interpreter keeps its CMake build folder under build/).
build_into() {
    local venv="$1"
    local tag
    tag="$("$venv/bin/python" -c 'import sys, sysconfig; print(sys.implementation.cache_tag + "-" + sysconfig.get_platform())')"
    "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps \
        -C "build-dir=$ROOT/build/$tag" "$ROOT"
}

# ready_cpython / ready_pypy: the interpreter's environment, made and with the
# module built into it; prints the environment's python.
ready_cpython() {
    local python
    python="$(find_cpython310)"
    make_venv "$ROOT/.venv" "$python" pytest mypy tqdm distributed >&2
    build_into "$ROOT/.venv" >&2
    echo "$ROOT/.venv/bin/python"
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
