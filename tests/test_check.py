"""`python -m brennic_computer check`: what it finds in broken installations, that its verdict agrees
with what setup then does, and that it runs without the bridge modules."""

import json
import os
import shutil
import subprocess
import sys

import pytest

import brennic_computer
import brennic_sim
from brennic_computer import _check
from brennic_computer.__main__ import main
from brennic_computer.testing import point_at
from support import DATA_SOURCES_PATH, SETTINGS_PATH, core, host, initial_globals, install

pytestmark = pytest.mark.sim_only("the check's report names the simulated bridge it finds")

ASSEMBLIES = brennic_sim.ASSEMBLY_FILES
LIBRARY = "Brennic.Norvex.lib"
ERROR, WARNING = _check.ERROR, _check.WARNING


def problems(findings):
    return {f.subject: (f.status, f.message) for f in findings if not f.ok}


def rewrite(path, change):
    """Apply `change` to the parsed JSON file at `path` (it may return a replacement document)."""
    with open(path, encoding="utf-8") as stream:
        document = json.load(stream)
    document = change(document) or document
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(document, stream)


def family(document, name):
    return next(f for f in document["Families"] if f["Name"] == name)


def write_bytes(path, data):
    with open(path, "wb") as stream:
        stream.write(data)


def drop(mapping, key):
    del mapping[key]


def point_norvex_at_a_folder(site):
    rewrite(site.settings_path, lambda d: family(d, "NORVEX")["SubFamilies"][0]["Settings"][0].update(Value=site.root))


def lose_data_directories(site):
    shutil.rmtree(site.data_directory)
    rewrite(site.data_sources_path, lambda d: d.update(CurrentProjectsDirectory=""))


# id, install options, damage (may return the directory to check instead), expected problems as
# (status, subject, part of the message), what setup does then (True/False or the exception raised)
CASES = [
    ("complete, a component in the installation folder", dict(in_installation_folder=(ASSEMBLIES[3],)), None,
     [], True),
    ("no Extensions folder", dict(extensions=False, in_installation_folder=ASSEMBLIES + (LIBRARY,)), None,
     [(ERROR, "Extensions folder", "setup returns False"),
      (WARNING, LIBRARY, "only in the installation folder, but it is looked for in Extensions only")], False),
    ("SDK assembly missing", dict(assemblies=ASSEMBLIES[1:]), None,
     [(ERROR, "Brennic.SDK.dll", "missing from Extensions and the installation folder; needed by setup")],
     FileNotFoundError),
    ("core assembly missing", dict(assemblies=[a for a in ASSEMBLIES if a != "Brennic.Olvaris.Core.dll"]), None,
     [(ERROR, "Brennic.Olvaris.Core.dll", "needed by setup")], FileNotFoundError),
    ("Dodiz assembly missing", dict(assemblies=ASSEMBLIES[:-1]), None,
     [(WARNING, "Brennic.Dodiz.Core.dll", "needed by solving with Dodiz")], True),
    ("solver library missing", dict(norvex_lib=False), None,
     [(WARNING, LIBRARY, "missing from Extensions; needed by saveTarnel, writeFreFile")], True),
    ("no solver paths", dict(dodiz=False, norvex=False), None,
     [(WARNING, "Dodiz solver", "no path configured (DODIZ / PATH / WINDOWS SOLVER PATH"),
      (WARNING, "Norvex solver", "no path configured (NORVEX / PATH / SOLVER PATH")], True),
    ("solver path to nowhere", dict(settings={("NORVEX", "SOLVER PATH"): os.path.join("nowhere", "norvex.exe")}),
     None, [(WARNING, "Norvex solver", "'%s' does not exist" % os.path.join("nowhere", "norvex.exe"))], True),
    ("byte-order marks", dict(bom=True), None,
     [(ERROR, "settings file", "begins with a UTF-8 byte-order mark"),
      (ERROR, "data-sources file", "begins with a UTF-8 byte-order mark")], json.JSONDecodeError),
    ("settings not UTF-8", {}, lambda site: write_bytes(site.settings_path, '{"Families": ["é"]}'.encode("latin-1")),
     [(ERROR, "settings file", "is not UTF-8 text (byte 15")], UnicodeDecodeError),
    ("settings not JSON", {}, lambda site: write_bytes(site.settings_path, b'{"Families": ['),
     [(ERROR, "settings file", "is not valid JSON (")], json.JSONDecodeError),
    ("settings file missing", {}, lambda site: os.remove(site.settings_path),
     [(ERROR, "settings file", "does not exist; setup raises FileNotFoundError")], FileNotFoundError),
    ("no Families", {}, lambda site: rewrite(site.settings_path, lambda d: {"families": d["Families"]}),
     [(ERROR, "settings file", 'the top level has no "Families"; setup raises KeyError')], KeyError),
    ("family without a name", {}, lambda site: rewrite(site.settings_path, lambda d: drop(d["Families"][1], "Name")),
     [(ERROR, "settings file", 'entry 2 of "Families" has no "Name"; setup raises KeyError')], KeyError),
    ("solver family without sub-families", {},
     lambda site: rewrite(site.settings_path, lambda d: drop(family(d, "DODIZ"), "SubFamilies")),
     [(ERROR, "settings file", 'family "DODIZ" has no "SubFamilies"')], KeyError),
    ("other family without sub-families", {},
     lambda site: rewrite(site.settings_path, lambda d: drop(family(d, "OLVARIS"), "SubFamilies")), [], True),
    ("PATH sub-family without settings", {},
     lambda site: rewrite(site.settings_path, lambda d: drop(family(d, "NORVEX")["SubFamilies"][0], "Settings")),
     [(ERROR, "settings file", 'sub-family "PATH" of family "NORVEX" has no "Settings"')], KeyError),
    ("solver setting without value", {},
     lambda site: rewrite(site.settings_path,
                          lambda d: drop(family(d, "NORVEX")["SubFamilies"][0]["Settings"][0], "Value")),
     [(ERROR, "settings file", 'setting "SOLVER PATH" of sub-family "PATH" of family "NORVEX" has no "Value"')],
     KeyError),
    ("Families not a list", {}, lambda site: rewrite(site.settings_path, lambda d: {"Families": 3}),
     [(ERROR, "settings file", '"Families" is not a list; setup raises TypeError')], TypeError),
    ("settings a list", {}, lambda site: rewrite(site.settings_path, lambda d: [d]),
     [(ERROR, "settings file", "the top level is not an object; setup raises TypeError")], TypeError),
    ("data sources without projects directory", {},
     lambda site: rewrite(site.data_sources_path, lambda d: drop(d, "CurrentProjectsDirectory")),
     [(ERROR, "data-sources file", 'the top level has no "CurrentProjectsDirectory"; setup raises KeyError')],
     KeyError),
    ("data directory missing, projects directory empty", {}, lose_data_directories,
     [(WARNING, "data directory", "'{data_directory}' does not exist"),
      (WARNING, "projects directory", "CurrentProjectsDirectory is empty")], True),
    ("installation folder missing", {}, lambda site: os.path.join(site.root, "elsewhere"),
     [(ERROR, "installation folder", "does not exist; setup raises FileNotFoundError")], FileNotFoundError),
    ("solver path is a folder", {}, point_norvex_at_a_folder,
     [(ERROR, "Norvex solver", "'{root}' is a folder, not the solver program")], True),
    ("parent of the installation", {}, lambda site: os.path.dirname(site.directory),
     [(ERROR, "installation folder", "is not an installation but holds one: '{directory}'. Give that folder")],
     False),
    ("installation folder is a file", {}, lambda site: site.settings_path,
     [(ERROR, "installation folder", "is a file, not a folder; setup returns False")], False),
]


@pytest.mark.parametrize("options, damage, expected, setup_outcome", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_findings_agree_with_setup(tmp_path, capsys, options, damage, expected, setup_outcome):
    site = install(tmp_path / "site", **options)
    directory = (damage(site) if damage else None) or site.directory
    state = {name: getattr(core, name) for name in initial_globals()}

    findings = _check.check_installation(directory)

    found = problems(findings)
    assert sorted(found) == sorted(subject for _, subject, _ in expected)
    for status, subject, part in expected:
        assert found[subject][0] == status
        assert part.format(**vars(site)) in found[subject][1]
    assert host.journal == []
    assert {name: getattr(core, name) for name in initial_globals()} == state

    statuses = {status for status, _, _ in expected}
    assert main(["check", directory]) == (1 if ERROR in statuses else 2 if statuses else 0)
    assert capsys.readouterr().out == "".join(finding.line() + "\n" for finding in findings)

    if isinstance(setup_outcome, bool):
        assert core.setup_brennic_computer(directory, core.BrennicModule.Olvaris) is setup_outcome
    else:
        with pytest.raises(setup_outcome):
            core.setup_brennic_computer(directory, core.BrennicModule.Olvaris)
        assert all(setup_outcome.__name__ in message for status, message in found.values() if status == ERROR)


def test_complete_installation_report(installation, capsys):
    assert main(["check", installation.directory]) == 0
    lines = capsys.readouterr().out.splitlines()
    extensions = installation.extensions
    assert lines == [
        "OK      installation folder: " + installation.directory,
        "OK      Extensions folder: " + extensions,
    ] + ["OK      %s: in Extensions" % name for name in ASSEMBLIES + (LIBRARY,)] + [
        "OK      settings file: " + installation.settings_path,
        "OK      Dodiz solver: " + installation.dodiz_path,
        "OK      Norvex solver: " + installation.norvex_path,
        "OK      data-sources file: " + installation.data_sources_path,
        "OK      data directory: " + installation.data_directory,
        "OK      projects directory: " + installation.projects_directory,
        "OK      clr: found (the simulated host)",
        "OK      pythoncom: found (the simulated host)",
    ]


def test_settings_paths_from_module_globals_or_options(tmp_path, capsys):
    site = brennic_sim.install(str(tmp_path / "site"))
    assert _check.module_settings_paths() == (SETTINGS_PATH, DATA_SOURCES_PATH)
    assert main(["check", site.directory]) == 1
    assert sorted(problems(_check.check_installation(site.directory))) == ["data-sources file", "settings file"]
    assert "'%s' does not exist" % SETTINGS_PATH in capsys.readouterr().out

    assert main(["check", site.directory, "--settings", site.settings_path,
                 "--data-sources", site.data_sources_path]) == 0
    point_at(site)
    assert _check.check_installation(site.directory) == _check.check_installation(
        site.directory, site.settings_path, site.data_sources_path)


def run_cli(*arguments, cwd):
    """`python -m brennic_computer` in a fresh interpreter, without the simulated host."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(sys.path)
    return subprocess.run([sys.executable, "-m", "brennic_computer"] + list(arguments), capture_output=True,
                          text=True, env=env, cwd=str(cwd), timeout=120)


@pytest.mark.parametrize("with_settings", [True, False], ids=["settings given", "fixed settings paths"])
def test_cli_runs_without_the_bridge(tmp_path, with_settings):
    site = brennic_sim.install(str(tmp_path / "site"))
    options = ["--settings", site.settings_path, "--data-sources", site.data_sources_path] if with_settings else []
    result = run_cli("check", site.directory, *options, cwd=tmp_path)
    assert result.returncode == 1, result.stderr
    assert result.stderr == ""
    lines = result.stdout.splitlines()
    failed = [line for line in lines if not line.startswith("OK ")]
    expected = [] if with_settings else [
        "ERROR   settings file: '%s' does not exist; " % SETTINGS_PATH,
        "ERROR   data-sources file: '%s' does not exist; " % DATA_SOURCES_PATH]
    expected += ["ERROR   clr: not installed, so brennic_computer cannot work in this Python. Install the "
                 "Python-.NET bridge module 'clr'",
                 "ERROR   pythoncom: not installed"]
    assert len(failed) == len(expected)
    for line, start in zip(failed, expected):
        assert line.startswith(start)
    assert len(lines) == (17 if with_settings else 13)


def test_json_report_and_warnings_only_status(tmp_path, capsys):
    site = install(tmp_path / "site", norvex_lib=False)
    assert main(["check", os.path.dirname(site.directory), "--json"]) == 1
    report = json.loads(capsys.readouterr().out)
    subjects = [finding["subject"] for finding in report["findings"]]
    assert report["exit_status"] == 1 and subjects[0] == "installation folder"
    assert not any(subject.startswith("Brennic.") for subject in subjects)    # one line for the folder, no more

    assert main(["check", site.directory, "--json"]) == 2
    report = json.loads(capsys.readouterr().out)
    assert report == {"exit_status": 2, "findings": [finding._asdict() for finding in
                                                     brennic_computer.check_installation(site.directory)]}
    assert [f["status"] for f in report["findings"] if f["status"] != "OK"] == ["WARNING"]


def test_check_installation_is_public():
    assert brennic_computer.check_installation is _check.check_installation
    assert brennic_computer.Finding is _check.Finding
