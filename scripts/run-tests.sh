#!/usr/bin/env bash
# Builds the module and runs the whole test suite under CPython 3.10, then
# under PyPy. Extra arguments go to pytest. BRENNIC_SKIP_PYPY=1 skips PyPy.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(ready_cpython)"
echo "== CPython $("$PYTHON" -c 'import platform; print(platform.python_version())')"
"$PYTHON" -m pytest -p no:cacheprovider "$@"

if [ "${BRENNIC_SKIP_PYPY:-0}" != 1 ]; then
    PYPY="$(ready_pypy)"
    echo "== PyPy $("$PYPY" -c 'import platform; print(platform.python_version())')"
    "$PYPY" -m pytest -p no:cacheprovider "$@"
fi
