#!/usr/bin/env bash
# Builds the module and runs the whole test suite under CPython 3.10, then
# under PyPy. Extra arguments go to pytest. BRENNIC_SKIP_PYPY=1 skips PyPy.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(find_cpython310)"
make_venv "$ROOT/.venv" "$PYTHON" pytest mypy tqdm distributed
build_into "$ROOT/.venv"
echo "== CPython $("$ROOT/.venv/bin/python" -c 'import platform; print(platform.python_version())')"
"$ROOT/.venv/bin/python" -m pytest -p no:cacheprovider "$@"

if [ "${BRENNIC_SKIP_PYPY:-0}" != 1 ]; then
    PYPY="$(find_pypy || true)"
    if [ -z "$PYPY" ]; then
        echo "error: pypy3 not found (install Debian's pypy3 and pypy3-dev, or set BRENNIC_SKIP_PYPY=1)" >&2
        exit 1
    fi
    # No distributed here: it imports only with psutil<6, and its scheduler needs gc.callbacks,
    # which PyPy lacks; the Dask tests skip.
    make_venv "$ROOT/.venv-pypy" "$PYPY" pytest tqdm
    build_into "$ROOT/.venv-pypy"
    echo "== PyPy $("$ROOT/.venv-pypy/bin/python" -c 'import platform; print(platform.python_version())')"
    "$ROOT/.venv-pypy/bin/python" -m pytest -p no:cacheprovider "$@"
fi
