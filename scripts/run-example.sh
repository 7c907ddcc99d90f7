#!/usr/bin/env bash
# Builds the module (CPython 3.10) and runs the example tour against a
# simulated installation laid out in a temporary directory.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(find_cpython310)"
make_venv "$ROOT/.venv" "$PYTHON" pytest mypy tqdm distributed
build_into "$ROOT/.venv"
"$ROOT/.venv/bin/python" "$ROOT/examples/tour.py" "$@"
