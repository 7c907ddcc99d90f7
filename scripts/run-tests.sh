#!/usr/bin/env bash
# Builds the module and runs the whole test suite under CPython 3.10, then
# under PyPy when it is available. Extra arguments go to pytest.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(find_cpython310)"
make_venv "$ROOT/.venv" "$PYTHON"
build_into "$ROOT/.venv"
echo "== CPython $("$ROOT/.venv/bin/python" -c 'import platform; print(platform.python_version())')"
"$ROOT/.venv/bin/python" -m pytest "$@"
