#!/usr/bin/env bash
# Builds the module and runs the benchmark (bench/run.py) under CPython 3.10,
# then under PyPy. Extra arguments go to bench/run.py. BRENNIC_SKIP_PYPY=1
# skips PyPy.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(ready_cpython)"
"$PYTHON" "$ROOT/bench/run.py" "$@"

if [ "${BRENNIC_SKIP_PYPY:-0}" != 1 ]; then
    PYPY="$(ready_pypy)"
    echo
    "$PYPY" "$ROOT/bench/run.py" "$@"
fi
