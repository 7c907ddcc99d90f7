#!/usr/bin/env bash
# Builds the module (CPython 3.10) and runs the example tour against a
# simulated installation laid out in a temporary directory.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(ready_cpython)"
"$PYTHON" "$ROOT/examples/tour.py" "$@"
