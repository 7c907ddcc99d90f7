#!/usr/bin/env bash
# Builds the module (CPython 3.10) and runs the example tour against a
# simulated installation laid out in a temporary directory; `--host dotnet`
# runs it against the simulated application's .NET assemblies through
# pythonnet on Mono.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

HOST="${BRENNIC_HOST:-sim}"
previous=""
for argument in "$@"; do
    [ "$previous" = --host ] && HOST="$argument"
    case "$argument" in --host=*) HOST="${argument#--host=}" ;; esac
    previous="$argument"
done
if [ "$HOST" = dotnet ]; then
    PYTHON="$(ready_dotnet)"
    export BRENNIC_DOTNET_BUILD="$DOTNET_BUILD"
else
    PYTHON="$(ready_cpython)"
fi
"$PYTHON" "$ROOT/examples/tour.py" "$@"
