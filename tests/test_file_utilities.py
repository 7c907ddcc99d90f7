import os
import re
import types

import pytest

from support import FailingShutil, core

UUID_NAME = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


def make(directory, *names, dirs=()):
    os.makedirs(directory, exist_ok=True)
    for name in dirs:
        os.makedirs(os.path.join(directory, name))
    for name in names:
        with open(os.path.join(directory, name), "w") as f:
            f.write(name)
    return str(directory)


class OrderedListing:
    """Stands in for `os` so that the listing order is the test's."""

    def __init__(self, names):
        self.names = names
        self.path = os.path

    def listdir(self, directory):
        return list(self.names)


def test_find_first_file_matches_lower_cased_name_and_keeps_case(tmp_path):
    d = make(tmp_path / "m", "readme.txt", "Model.TARNEL")
    assert core.find_first_file(d, ".tarnel") == os.path.join(d, "Model.TARNEL")


@pytest.mark.parametrize(
    "names, ext, expected",
    [
        (["a.tarnel"], ".Tarnel", ""),
        (["mytarnel"], "tarnel", "mytarnel"),
        (["x.txt", "y.tarnel"], "", "x.txt"),
        (["x.txt", "y.thf"], (".thf", ".txt"), "x.txt"),
        ([], ".thf", ""),
        (["a.fre"], ".thf", ""),
    ],
)
def test_find_first_file_suffix_rules(tmp_path, monkeypatch, names, ext, expected):
    d = make(tmp_path / "d", *names)
    monkeypatch.setattr(core, "os", OrderedListing(names))
    assert core.find_first_file(d, ext) == (os.path.join(d, expected) if expected else "")


class ShoutingName(str):
    def lower(self):
        return "shouted.thf"


class Suffix(str):
    pass


@pytest.mark.parametrize(
    "names, ext",
    [
        (["İ.THF", "a.thf"], ".thf"),  # İ lowers to two characters
        (["Ω.THF"], "ω.thf"),
        (["ǅ.X", "DŽ.x"], "ǆ.x"),
        (["x.ΤΗF", "y.THF"], ".thf"),
        (["plain.txt", ShoutingName("A.TXT")], ".thf"),
        (["a.THF"], Suffix(".thf")),
        (["a.thf"], "é"),
        (["a.THF", "b.txt"], (".txt", ".thf")),
        (["a.thf"], 5),
        ([b"A.THF"], b".thf"),
        ([b"A.THF"], ".thf"),
    ],
)
def test_find_first_file_suffix_test_is_the_runtimes(tmp_path, monkeypatch, names, ext):
    # The oracle: the statement itself, on the same names.
    def oracle():
        return next((os.path.join("d", f) for f in names if f.lower().endswith(ext)), "")

    listing = types.SimpleNamespace(listdir=lambda directory: list(names),
                                    path=types.SimpleNamespace(join=os.path.join, isfile=lambda path: True))
    monkeypatch.setattr(core, "os", listing)
    try:
        expected = oracle()
    except TypeError as error:
        with pytest.raises(TypeError) as raised:
            core.find_first_file("d", ext)
        assert str(raised.value) == str(error)
    else:
        assert core.find_first_file("d", ext) == expected


def test_find_first_file_skips_directories_and_stops_at_first_match(tmp_path, monkeypatch):
    d = make(tmp_path / "d", "a.tarnel", "b.tarnel", dirs=["old.tarnel"])
    monkeypatch.setattr(core, "os", OrderedListing(["old.tarnel", "b.tarnel", "a.tarnel"]))
    assert core.find_first_file(d, ".tarnel") == os.path.join(d, "b.tarnel")


def test_find_first_file_relative_directory(tmp_path, monkeypatch):
    make(tmp_path / "rel", "a.thf")
    monkeypatch.chdir(tmp_path)
    assert core.find_first_file("rel", ".thf") == os.path.join("rel", "a.thf")


def test_find_first_file_errors_of_the_listing(tmp_path):
    with pytest.raises(FileNotFoundError):
        core.find_first_file(str(tmp_path / "missing"), ".thf")
    f = make(tmp_path, "file.txt")
    with pytest.raises(NotADirectoryError):
        core.find_first_file(os.path.join(f, "file.txt"), ".txt")


def test_find_first_file_needs_no_setup(tmp_path):
    assert core._validSetup_ is False
    assert core.find_first_file(make(tmp_path / "e"), ".x") == ""


def test_copy_directory_to_temp(tmp_path, system_temp):
    source = make(tmp_path / "src", "a.tarnel", "b.fre")
    make(os.path.join(source, "sub"), "c.thf")
    first = core.copyDirectoryToTemp(source)
    second = core.copyDirectoryToTemp(source)
    assert first != second
    for target in (first, second):
        assert os.path.dirname(target) == system_temp
        assert UUID_NAME.match(os.path.basename(target))
        assert sorted(os.listdir(target)) == ["a.tarnel", "b.fre", "sub"]
        assert os.listdir(os.path.join(target, "sub")) == ["c.thf"]
    assert core._tempDirectory_ is None


def test_copy_empty_directory(tmp_path):
    target = core.copyDirectoryToTemp(make(tmp_path / "empty"))
    assert os.path.isdir(target) and os.listdir(target) == []


@pytest.mark.parametrize("source", ["missing", "file.txt", None, 42])
def test_copy_directory_to_temp_failure_gives_empty_string(tmp_path, monkeypatch, source):
    make(tmp_path, "file.txt")
    monkeypatch.chdir(tmp_path)
    assert core.copyDirectoryToTemp(source) == ""


def test_copy_directory_to_temp_does_not_catch_interrupts(tmp_path, monkeypatch):
    import shutil

    monkeypatch.setattr(core, "shutil", FailingShutil(KeyboardInterrupt, "copytree"))
    with pytest.raises(KeyboardInterrupt):
        core.copyDirectoryToTemp(str(tmp_path))
    assert shutil  # the real module stays untouched
