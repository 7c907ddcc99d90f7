"""Benchmark: brennic_core against the same 35 functions written in plain Python
(bench/plain_core.py) and that file compiled with Cython, all three in this
process against the simulated host.

    python bench/run.py [--rounds N] [--batch-seconds S] [--import-runs N] [--rows a,b,...]

Each row is timed for each contender in batches (a batch repeats the call for
at least --batch-seconds); the contenders take turns, in a rotating order,
for several rounds, and the table gives each median time per call and the
module's ratios. The refusal row runs before the contenders are set up (the
module cannot be un-set-up within a process), the other rows after. Import
cost is measured in fresh interpreters: the time of the import statement and
the growth of the process's resident memory across it, median of several runs.

    python bench/run.py --callgrind ROW [--contender NAME ...] [--calls N]

counts instead the instructions per call of one row (or `listdir`, the bare
listing) under valgrind's callgrind, independent of the machine's load: the
row runs N and 2N times between two marker calls, and the difference of the
counts is divided by N (CPython only). Profiles are kept under build/callgrind/.
"""

import argparse
import contextlib
import importlib.util
import io
import json
import os
import platform
import py_compile
import statistics
import subprocess
import sys
import tempfile
import timeit

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
sys.path.insert(0, BENCH)

import cython_build  # noqa: E402

CONTENDERS = ("plain", "cython", "module")
TITLES = {"plain": "plain Python", "cython": "Cython build", "module": "this module"}
LISTING_SIZE = 100_000
FAMILY_COUNT = 10_000

# Row key -> (title, statement, function name). The statement calls `f`, the
# contender's function of that name, with the row's arguments `a` (both bound
# as locals of the timing loop).
ROWS = {
    "refusal": ("guard refusal (`loadTarnel` before setup)",
                "try:\n    f(a)\nexcept OSError:\n    pass", "loadTarnel"),
    "load_dll": ("`load_dll` of a loaded assembly", "f(a)", "load_dll"),
    "dispose": ("`disposeSolution`, nothing held", "f()", "disposeSolution"),
    "data_paths": ("`FindDataProjectPaths`", "f(a)", "FindDataProjectPaths"),
    "solver_paths": ("`FindSolverPaths`, 10,000 families", "f(a)", "FindSolverPaths"),
    "find_first_file": ("`find_first_file`, 100,000 entries, no match", "f(*a)", "find_first_file"),
}
LISTDIR_ROW = "listdir"
LISTDIR_TITLE = "bare `os.listdir` of that directory"
BEFORE_SETUP = ("refusal",)


# --- the contenders ----------------------------------------------------------

def load_contenders(with_cython=True):
    """{name: module} for the contenders that could be loaded, and notes on the missing ones."""
    import brennic_sim
    brennic_sim.activate()
    from brennic_computer import brennic_core
    import plain_core
    contenders = {"plain": plain_core, "module": brennic_core}
    notes = []
    if with_cython:
        try:
            sys.path.insert(0, cython_build.build())
            import cython_core
            contenders["cython"] = cython_core
        except cython_build.CythonUnavailable as error:
            notes.append("Cython build skipped: %s" % error)
        except ImportError as error:
            notes.append("Cython build skipped: it does not import (%s)" % error)
    else:
        notes.append("Cython build skipped (--no-cython)")
    return contenders, notes


def set_up(contenders, root):
    """Sets every contender up against one simulated installation (its messages swallowed)."""
    import brennic_sim
    site = brennic_sim.install(os.path.join(root, "site"))
    for module in contenders.values():
        module._settingsPath_ = site.settings_path
        module._dataSourcesPath_ = site.data_sources_path
        with contextlib.redirect_stdout(io.StringIO()):
            if module.setup_brennic_computer(site.directory, module.BrennicModule.All) is not True:
                raise RuntimeError("setup failed for %s" % module.__name__)
    brennic_sim.host.clear_journal()


# --- the rows' data ----------------------------------------------------------

def solver_settings():
    """Parsed main settings with 10,000 families, the two solver families last."""
    families = [{"Name": "F%05d" % i, "SubFamilies": []} for i in range(FAMILY_COUNT - 2)]
    families.append({"Name": "DODIZ", "SubFamilies": [
        {"Name": "PATH", "Settings": [{"Name": "WINDOWS SOLVER PATH", "Value": "C:\\Solvers\\dodiz.exe"}]}]})
    families.append({"Name": "NORVEX", "SubFamilies": [
        {"Name": "PATH", "Settings": [{"Name": "SOLVER PATH", "Value": ""}]}]})
    return json.loads(json.dumps({"Families": families}))


def listing_directory():
    """A directory of 100,000 empty files, none ending in ".thf" (made once, kept under build/)."""
    directory = os.path.join(ROOT, "build", "bench-data", "listing-%d" % LISTING_SIZE)
    complete = directory + ".complete"
    if not os.path.exists(complete):
        os.makedirs(directory, exist_ok=True)
        for i in range(LISTING_SIZE):
            open(os.path.join(directory, "entry%06d.dat" % i), "w").close()
        open(complete, "w").close()
    return directory


def row_arguments(row, root, listing):
    """The argument `a` of a row's statement (parsed JSON where the module gets parsed JSON)."""
    if row == "solver_paths":
        return solver_settings()
    if row == "data_paths":
        return json.loads(json.dumps({"CurrentDatasDirectory": "C:\\Data", "CurrentProjectsDirectory": "C:\\Projects",
                                      "Version": 1}))
    return {"refusal": os.path.join(root, "model.tarnel"), "load_dll": "Brennic.SDK.dll", "dispose": None,
            "find_first_file": (listing, ".thf")}[row]


# --- timing ------------------------------------------------------------------

def timer(statement, **names):
    """A timeit.Timer of `statement` with `names` bound as locals of its timing loop."""
    setup = "; ".join("%s = _%s" % (name, name) for name in names)
    return timeit.Timer(statement, setup=setup, globals={"_" + name: value for name, value in names.items()})


class Timing:
    """A statement timed in batches whose size is fixed by the first (warm-up) batches."""

    def __init__(self, statement, batch_seconds, **names):
        self.timer = timer(statement, **names)
        self.number = 1
        while True:
            elapsed = self.timer.timeit(self.number)
            if elapsed >= batch_seconds:
                break
            self.number = max(self.number * 2, int(self.number * batch_seconds / max(elapsed, 1e-9) * 1.1))
        self.samples = []

    def batch(self):
        self.samples.append(self.timer.timeit(self.number) / self.number)

    def median(self):
        return statistics.median(self.samples)


def time_rows(rows, contenders, root, listing, rounds, batch_seconds):
    """{row: {contender: Timing}} for the rows, the contenders interleaved round by round."""
    timings = {}
    for row in rows:
        argument = row_arguments(row, root, listing)
        statement, function_name = ROWS[row][1], ROWS[row][2]
        timings[row] = {name: Timing(statement, batch_seconds, f=getattr(module, function_name), a=argument)
                        for name, module in contenders.items()}
        if row == "find_first_file":
            # The listing alone, in the same rotation as the contenders.
            timings[row][LISTDIR_ROW] = Timing("f(a)", batch_seconds, f=os.listdir, a=argument[0])
    return interleave(timings, rounds)


def interleave(timings, rounds):
    """Times each group's entries in turns, in a rotating order, for `rounds` rounds; the medians.

    `timings` is {group: {name: Timing}}; the result is {group: {name: median seconds}}."""
    for round_index in range(rounds):
        for by_name in timings.values():
            entries = list(by_name.values())
            shift = round_index % len(entries)
            for timing in entries[shift:] + entries[:shift]:
                timing.batch()
    return {group: {name: timing.median() for name, timing in by_name.items()}
            for group, by_name in timings.items()}


# --- import cost -------------------------------------------------------------

IMPORT_CHILD = r"""
import gc, os, sys, time
import brennic_sim
brennic_sim.activate()
import enum, os, clr, ctypes, pythoncom, json, threading, shutil, tempfile, uuid
sys.path.insert(0, sys.argv[2])

def resident():
    with open("/proc/self/statm") as stream:
        return int(stream.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

gc.collect()
before = resident()
start = time.perf_counter()
__import__(sys.argv[1])
seconds = time.perf_counter() - start
print(seconds, resident() - before)
"""


def import_targets(contenders):
    """(module name, folder) to import each contender from, as a top-level module."""
    targets = {"plain": ("plain_core", BENCH),
               "module": ("brennic_core", os.path.dirname(contenders["module"].__file__))}
    if "cython" in contenders:
        targets["cython"] = ("cython_core", os.path.dirname(contenders["cython"].__file__))
    return targets


def import_cost(contenders, runs):
    """{contender: (median seconds, median resident bytes)} over fresh interpreters."""
    if not os.path.exists("/proc/self/statm"):
        return {}
    targets = import_targets(contenders)
    # Plain Python is imported from its bytecode, as an installed module would be.
    source = contenders["plain"].__file__
    py_compile.compile(source, cfile=importlib.util.cache_from_source(source), doraise=True)
    samples = {name: [] for name in targets}
    for run in range(runs + 1):
        for name, (module_name, folder) in targets.items():
            output = subprocess.run([sys.executable, "-c", IMPORT_CHILD, module_name, folder],
                                    check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout
            seconds, grown = output.split()
            if run:  # the first run warms the file cache and writes bytecode
                samples[name].append((float(seconds), int(grown)))
    return {name: (statistics.median(s for s, _ in values), statistics.median(b for _, b in values))
            for name, values in samples.items()}


# --- report ------------------------------------------------------------------

def duration(seconds):
    for unit, scale in (("ns", 1e-9), ("µs", 1e-6), ("ms", 1e-3)):
        if seconds < scale * 1000:
            return "{:,.0f} {}".format(seconds / scale, unit) if seconds / scale >= 100 \
                else "{:.3g} {}".format(seconds / scale, unit)
    return "%.2f s" % seconds


def ratio(a, b):
    return "%.2f" % (a / b) if a is not None and b else "—"


def runtime_name():
    name = platform.python_implementation()
    if name == "PyPy":
        return "PyPy %s (Python %s)" % (".".join(map(str, sys.pypy_version_info[:3])), platform.python_version())
    return "%s %s" % (name, platform.python_version())


def report(results, imports, notes, rounds, batch_seconds):
    lines = ["%s, %d rounds, median time per call (batches of at least %g s)"
             % (runtime_name(), rounds, batch_seconds), ""]
    lines.append("| row | %s | module / Cython | module / plain |" % " | ".join(TITLES[name] for name in CONTENDERS))
    lines.append("|---|---|---|---|---|---|")
    for row, times in results.items():
        cells = [duration(times[name]) if name in times else "—" for name in CONTENDERS]
        module = times["module"]
        lines.append("| %s | %s | %s | %s |" % (ROWS[row][0], " | ".join(cells), ratio(module, times.get("cython")),
                                                 ratio(module, times["plain"])))
        if LISTDIR_ROW in times:
            lines.append("| %s | %s | | | | |" % (LISTDIR_TITLE, duration(times[LISTDIR_ROW])))
    if imports:
        cells = [duration(imports[name][0]) if name in imports else "—" for name in CONTENDERS]
        module = imports["module"][0]
        lines.append("| import (time) | %s | %s | %s |" % (" | ".join(cells), ratio(module, imports.get("cython", (None,))[0]),
                                                            ratio(module, imports["plain"][0])))
        cells = ["%.2f MB" % (imports[name][1] / 1e6) if name in imports else "—" for name in CONTENDERS]
        module = imports["module"][1]
        lines.append("| import (resident memory) | %s | %s | %s |"
                     % (" | ".join(cells), ratio(module, imports.get("cython", (None, None))[1]),
                        ratio(module, imports["plain"][1])))
    if "find_first_file" in results:
        times = results["find_first_file"]
        lines += ["", "`find_first_file` of the module / bare `os.listdir`: %s"
                  % ratio(times["module"], times[LISTDIR_ROW])]
    lines += [""] + notes
    return "\n".join(lines)


# --- callgrind mode ----------------------------------------------------------

# Calls per callgrind run: enough for the row to outweigh start-up noise.
CALLGRIND_CALLS = {"solver_paths": 10, "find_first_file": 2, LISTDIR_ROW: 2}
CALLGRIND_DEFAULT_CALLS = 10000
# C functions called only right before and right after the measured calls:
# callgrind zeroes its counters at the first and writes them out at the second.
START_MARKER, END_MARKER = "zlib_adler32", "zlib_crc32"


def run_row(row, contender, calls):
    """Runs `row` `calls` times for one contender, after 5 warm-up calls, between the two markers."""
    import zlib
    contenders, _ = load_contenders(with_cython=contender == "cython")
    with tempfile.TemporaryDirectory() as root:
        listing = listing_directory() if row in ("find_first_file", LISTDIR_ROW) else None
        if row not in BEFORE_SETUP:
            set_up(contenders, root)
        if row == LISTDIR_ROW:
            statement, function, argument = "f(a)", os.listdir, listing
        else:
            argument = row_arguments(row, root, listing)
            statement, function = ROWS[row][1], getattr(contenders[contender], ROWS[row][2])
        row_timer = timer(statement, f=function, a=argument)
        row_timer.timeit(5)
        zlib.adler32(b"")
        row_timer.timeit(calls)
        zlib.crc32(b"")


def callgrind_instructions(row, contender, calls, out_file):
    """Instructions counted between the markers in a process that runs `row` `calls` times."""
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                    "--zero-before=" + START_MARKER, "--dump-before=" + END_MARKER,
                    sys.executable, os.path.abspath(__file__), "--run-row", row, "--contender", contender,
                    "--calls", str(calls)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, PYTHONHASHSEED="0"))  # the same dict layouts in both runs
    os.replace(out_file + ".1", out_file)  # the dump at the end marker
    with open(out_file) as stream:
        return next(int(line.split()[1]) for line in stream if line.startswith(("summary:", "totals:")))


def callgrind(row, contenders, calls):
    """Instructions per call of `row` for each contender (CPython).

    Runs of N and 2N calls, each counted between the markers; their difference
    over N cancels what the markers' own calls and the timing loop's set-up
    cost. The profile of the 2N run stays in build/callgrind/ for callgrind_annotate."""
    if platform.python_implementation() != "CPython":
        raise SystemExit("--callgrind counts CPython only: under PyPy the JIT's code has no symbols to mark")
    calls = calls or CALLGRIND_CALLS.get(row, CALLGRIND_DEFAULT_CALLS)
    folder = os.path.join(ROOT, "build", "callgrind")
    os.makedirs(folder, exist_ok=True)
    print("%s, `%s`: instructions per call (callgrind, %d and %d calls)" % (runtime_name(), row, calls, 2 * calls))
    for contender in ([LISTDIR_ROW] if row == LISTDIR_ROW else contenders):
        runner = CONTENDERS[-1] if contender == LISTDIR_ROW else contender
        out_file = os.path.join(folder, "%s-%s.out" % (row, contender))
        once = callgrind_instructions(row, runner, calls, out_file)
        twice = callgrind_instructions(row, runner, 2 * calls, out_file)
        print("  %-8s %14s   profile: %s" % (contender, "{:,.0f}".format((twice - once) / calls), out_file))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--batch-seconds", type=float, default=0.1)
    parser.add_argument("--import-runs", type=int, default=15)
    parser.add_argument("--rows", default=",".join(ROWS), help="comma-separated, from: " + ", ".join(ROWS))
    parser.add_argument("--no-cython", action="store_true")
    parser.add_argument("--callgrind", metavar="ROW", help="instructions per call of ROW (or listdir)")
    parser.add_argument("--contender", choices=CONTENDERS, action="append",
                        help="with --callgrind: the contenders to count (default: all three)")
    parser.add_argument("--calls", type=int, help="with --callgrind: calls per run")
    parser.add_argument("--run-row", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.run_row:
        run_row(options.run_row, options.contender[0], options.calls)
        return
    if options.callgrind:
        callgrind(options.callgrind, options.contender or CONTENDERS, options.calls)
        return

    rows = options.rows.split(",")
    contenders, notes = load_contenders(with_cython=not options.no_cython)
    with tempfile.TemporaryDirectory() as root:
        listing = listing_directory() if "find_first_file" in rows else None
        before = [row for row in rows if row in BEFORE_SETUP]
        after = [row for row in rows if row not in BEFORE_SETUP]
        results = time_rows(before, contenders, root, listing, options.rounds, options.batch_seconds)
        set_up(contenders, root)
        results.update(time_rows(after, contenders, root, listing, options.rounds, options.batch_seconds))
    results = {row: results[row] for row in rows}
    imports = import_cost(contenders, options.import_runs) if options.import_runs else {}
    print(report(results, imports, notes, options.rounds, options.batch_seconds))


if __name__ == "__main__":
    main()
