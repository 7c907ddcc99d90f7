"""Command line of the package: `python -m brennic_computer check INSTALLATION_DIR` and
`python -m brennic_computer solve INSTALLATION MODEL...`."""

import argparse
import json
import sys

from . import _check

EXIT_NOT_ALL_SOLVED = 1
EXIT_USAGE = 2              # as argparse exits on a bad command line
EXIT_INTERRUPTED = 130      # as a shell reports a command ended by Ctrl+C


def build_parser():
    parser = argparse.ArgumentParser(
        prog="python -m brennic_computer",
        description="Tools for brennic_computer, the scripting interface to the Brennic application.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    commands.required = True
    check = commands.add_parser(
        "check", help="tell why setup would fail on an installation, or what would not work",
        description="Check an installation of the Brennic application before calling setup_brennic_computer: "
                    "the installation and its Extensions folder, the component files, the two settings files "
                    "and what setup reads in them, the solvers, the data and projects directories, and the "
                    "'clr' and 'pythoncom' modules. Prints one line per item (OK, WARNING: setup works but some "
                    "operations will not, ERROR: setup fails or refuses, or an operation cannot succeed), each "
                    "problem with what to do about it. Exit status 0 when every item is OK, 1 when there is an "
                    "ERROR, 2 when there are WARNINGs only. Calls nothing of the module and changes nothing.")
    check.add_argument("installation", metavar="INSTALLATION_DIR",
                       help="the folder the application is installed in (the one holding 'Extensions'), "
                            "as you would pass it to setup_brennic_computer")
    check.add_argument("--settings", metavar="PATH",
                       help="the main settings file (Olvaris.settings) to check instead of the one setup reads "
                            "(brennic_computer._settingsPath_, by default %s)" % _check.DEFAULT_SETTINGS_PATH)
    check.add_argument("--data-sources", metavar="PATH",
                       help="the data-sources file (DataSources.settings) to check instead of the one setup reads "
                            "(brennic_computer._dataSourcesPath_, by default %s)" % _check.DEFAULT_DATA_SOURCES_PATH)
    check.add_argument("--json", action="store_true",
                       help='print the findings as JSON: {"exit_status": ..., "findings": [{"status", "subject", '
                            '"message"}, ...]}')

    solve = commands.add_parser(
        "solve", help="solve model files, each in a worker process, and print what became of each",
        description="Solve each model file in a worker process (one solve at a time per process) and print a "
                    "table of the results: status (solved, no solution, failed), time, solver, model and the "
                    "reason. A progress bar shows on a terminal. Exit status 0 only when every model solved, "
                    "1 otherwise, 130 after Ctrl+C (the results so far are printed).")
    solve.add_argument("installation", metavar="INSTALLATION",
                       help="the folder the application is installed in; with --simulated, a folder where a "
                            "simulated installation is laid out")
    solve.add_argument("models", metavar="MODEL", nargs="+", help="a .tarnel model file (keep one model per folder)")
    solve.add_argument("--solver", choices=("Norvex", "Dodiz"), default="Norvex",
                       help="the solver for piping models (structure models always use Dodiz); default Norvex")
    solve.add_argument("--workers", metavar="N", type=_positive_int, default=None,
                       help="worker processes (default: one per processor, at most one per model)")
    solve.add_argument("--no-sandbox", dest="sandbox", action="store_false",
                       help="solve each model in its own folder instead of a sandbox copy")
    solve.add_argument("--timeout", metavar="SECONDS", type=float, default=None,
                       help="give up on a model whose solve takes longer")
    solve.add_argument("--json", action="store_true", help="print the results as JSON instead of a table")
    solve.add_argument("--simulated", action="store_true",
                       help="run against the simulated host (brennic_sim) in the workers, to try the command "
                            "without the application; INSTALLATION is then laid out as a simulated installation")
    return parser


def _positive_int(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def run_check(arguments):
    findings = _check.check_installation(arguments.installation, arguments.settings, arguments.data_sources)
    status = _check.exit_status(findings)
    if arguments.json:
        print(json.dumps({"exit_status": status, "findings": [finding._asdict() for finding in findings]}, indent=2))
    else:
        for finding in findings:
            print(finding.line())
    return status


def run_solve(arguments):
    from . import batch

    options = dict(installation=arguments.installation, solver=arguments.solver, sandbox=arguments.sandbox,
                   max_workers=arguments.workers, timeout=arguments.timeout)
    if arguments.simulated:
        import brennic_sim
        try:
            brennic_sim.activate()
        except RuntimeError as refusal:     # a real clr or pythoncom is installed here
            print("error: --simulated: %s" % refusal, file=sys.stderr)
            return EXIT_USAGE
        site = brennic_sim.install(arguments.installation)
        options.update(installation=site.directory, initializer=batch.simulated_host_initializer(site))
    interrupted = False
    try:
        results = batch.solve_many(arguments.models, **options)
    except batch.BatchInterrupted as interruption:
        results, interrupted = interruption.results, True
        unfinished = interruption.unfinished
    else:
        unfinished = []
    if arguments.json:
        print(json.dumps({"results": [result.to_dict() for result in results], "unfinished": unfinished,
                          "interrupted": interrupted}, indent=2, default=repr))
    else:
        print(results_table(results))
        print(summary_line(results, unfinished))
    if interrupted:
        return EXIT_INTERRUPTED
    return 0 if all(result.solved for result in results) else EXIT_NOT_ALL_SOLVED


def results_table(results):
    """One aligned line per result: status, seconds, solver, model, reason."""
    rows = [("STATUS", "TIME", "SOLVER", "MODEL", "REASON")]
    rows += [(result.status, "%.2fs" % result.elapsed, result.solver, result.model, result.reason)
             for result in results]
    widths = [max(len(row[column]) for row in rows) for column in range(4)]
    return "\n".join(("%-*s  %*s  %-*s  %-*s  %s" % (widths[0], row[0], widths[1], row[1], widths[2], row[2],
                                                     widths[3], row[3], row[4])).rstrip() for row in rows)


def summary_line(results, unfinished):
    counts = {}
    for result in results:
        counts[result.status] = counts.get(result.status, 0) + 1
    parts = ["%d %s" % (count, status) for status, count in counts.items()]
    if unfinished:
        parts.append("%d not finished (interrupted)" % len(unfinished))
    total = len(results) + len(unfinished)
    return "%d model%s: %s" % (total, "" if total == 1 else "s", ", ".join(parts) or "none")


def main(argv=None):
    """Run the command line; returns the exit status."""
    arguments = build_parser().parse_args(argv)
    if arguments.command == "solve":
        return run_solve(arguments)
    return run_check(arguments)


if __name__ == "__main__":
    if hasattr(sys.stdout, "reconfigure"):
        sys.stdout.reconfigure(errors="backslashreplace")   # any path prints, whatever the console's encoding
    sys.exit(main())
