#!/usr/bin/env bash
# Instructions per call of one benchmark row under callgrind, for each
# contender, on CPython 3.10:
#   bash scripts/run-callgrind.sh ROW [--contender NAME ...] [--calls N]
# ROW is a row of bench/run.py (refusal, load_dll, dispose, data_paths,
# solver_paths, find_first_file) or listdir. Profiles stay in build/callgrind/.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if ! command -v valgrind >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    echo "== installing valgrind" >&2
    apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind >&2
fi
PYTHON="$(ready_cpython)"
"$PYTHON" "$ROOT/bench/run.py" --callgrind "$@"
