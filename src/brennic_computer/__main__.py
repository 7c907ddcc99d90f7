"""Command line of the package: `python -m brennic_computer check INSTALLATION_DIR`."""

import argparse
import sys

from . import _check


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
                    "operations will not, ERROR: setup fails or refuses), each problem with what to do about it. "
                    "Exit status 0 when every item is OK, 1 otherwise. Calls nothing of the module and changes "
                    "nothing.")
    check.add_argument("installation", metavar="INSTALLATION_DIR",
                       help="the folder the application is installed in (the one holding 'Extensions'), "
                            "as you would pass it to setup_brennic_computer")
    check.add_argument("--settings", metavar="PATH",
                       help="the main settings file (Olvaris.settings) to check instead of the one setup reads "
                            "(brennic_computer._settingsPath_, by default %s)" % _check.DEFAULT_SETTINGS_PATH)
    check.add_argument("--data-sources", metavar="PATH",
                       help="the data-sources file (DataSources.settings) to check instead of the one setup reads "
                            "(brennic_computer._dataSourcesPath_, by default %s)" % _check.DEFAULT_DATA_SOURCES_PATH)
    return parser


def main(argv=None):
    """Run the command line; returns the exit status."""
    arguments = build_parser().parse_args(argv)
    findings = _check.check_installation(arguments.installation, arguments.settings, arguments.data_sources)
    for finding in findings:
        print(finding.line())
    return _check.exit_status(findings)


if __name__ == "__main__":
    if hasattr(sys.stdout, "reconfigure"):
        sys.stdout.reconfigure(errors="backslashreplace")   # any path prints, whatever the console's encoding
    sys.exit(main())
