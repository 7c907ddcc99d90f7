#!/usr/bin/env bash
# Builds the module and runs the whole test suite under CPython 3.10 against the
# simulated host, then against the simulated application's .NET assemblies through
# pythonnet on Mono (CPython, a process of its own with a time limit), then under
# PyPy, then on CPython again against two checked builds: assertions on
# (development mode, warnings as errors) and AddressSanitizer with
# UndefinedBehaviorSanitizer. Extra arguments go to pytest. BRENNIC_SKIP_DOTNET=1,
# BRENNIC_SKIP_PYPY=1, BRENNIC_SKIP_ASSERTIONS=1 and BRENNIC_SKIP_SANITIZERS=1
# skip those runs.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

PYTHON="$(ready_cpython)"
echo "== CPython $("$PYTHON" -c 'import platform; print(platform.python_version())')"
"$PYTHON" -m pytest -p no:cacheprovider "$@"

if [ "${BRENNIC_SKIP_DOTNET:-0}" != 1 ]; then
    test_with_dotnet "$@"
fi

if [ "${BRENNIC_SKIP_PYPY:-0}" != 1 ]; then
    PYPY="$(ready_pypy)"
    echo "== PyPy $("$PYPY" -c 'import platform; print(platform.python_version())')"
    "$PYPY" -m pytest -p no:cacheprovider "$@"
fi

if [ "${BRENNIC_SKIP_ASSERTIONS:-0}" != 1 ]; then
    test_with_assertions "$@"
fi

if [ "${BRENNIC_SKIP_SANITIZERS:-0}" != 1 ]; then
    test_with_sanitizers "$@"
fi
