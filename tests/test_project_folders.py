import os

import pytest

from support import GUARD_MESSAGE, FailingShutil, core, refused_by_guard

REMOVERS = ["removeProjectFolder", "removeProject"]


@pytest.fixture
def valid():
    """Only the setup flag is needed: these operations never touch the host."""
    core._validSetup_ = True


def same_dir(a, b):
    return os.path.normcase(os.path.realpath(a)) == os.path.normcase(os.path.realpath(b))


def test_add_folder_creates_missing_directories_and_returns_joined_path(valid, tmp_path):
    directory = os.path.join(str(tmp_path), "not", "yet")
    folder = core.addProjectFolder(directory, "Plant")
    assert folder == os.path.join(directory, "Plant")
    assert os.path.isdir(folder)


@pytest.mark.parametrize("kind", ["folder", "file"])
def test_add_folder_on_a_taken_path_returns_empty_string_untouched(valid, tmp_path, kind):
    taken = tmp_path / "Plant"
    if kind == "folder":
        taken.mkdir()
        (taken / "keep.txt").write_text("kept")
    else:
        taken.write_text("a file")
    assert core.addProjectFolder(str(tmp_path), "Plant") == ""
    if kind == "folder":
        assert [p.name for p in taken.iterdir()] == ["keep.txt"]
    else:
        assert taken.read_text() == "a file"


def test_add_folder_creation_failure_reaches_the_caller(valid, tmp_path):
    (tmp_path / "blocker").write_text("x")
    with pytest.raises(OSError) as raised:
        core.addProjectFolder(str(tmp_path / "blocker" / "sub"), "Plant")
    assert str(raised.value) != GUARD_MESSAGE


@pytest.mark.parametrize("validSetup", [False, None, 0, ""])
def test_before_setup_nothing_is_touched(tmp_path, validSetup):
    core._validSetup_ = validSetup
    folder = tmp_path / "Plant"
    for call in (lambda: core.addProjectFolder(str(tmp_path / "new"), "Plant"),
                 lambda: core.removeProjectFolder(str(folder)),
                 lambda: core.removeProject(str(folder))):
        folder.mkdir(exist_ok=True)
        with refused_by_guard():
            call()
        assert folder.is_dir()
    assert not (tmp_path / "new").exists()


@pytest.fixture
def tree(tmp_path):
    """base/sub/Plant (the folder to remove, with content), a sibling that must
    survive, and base/sub/sub/Plant: the folder a relative path would name once
    the working directory has moved into base/sub."""
    base = tmp_path / "base"
    target = base / "sub" / "Plant"
    (target / "studies").mkdir(parents=True)
    (target / "Plant.project").write_text("p")
    (base / "sub" / "Sibling").mkdir()
    (base / "sub" / "sub" / "Plant").mkdir(parents=True)
    return base, target


SEP = os.sep


@pytest.mark.parametrize("remover", REMOVERS)
@pytest.mark.parametrize(
    "cwd, path",
    [
        ("elsewhere", "{abs}"),
        ("elsewhere", "{abs}" + SEP),
        ("base", os.path.join("sub", "Plant")),
        ("base", os.path.join("sub", "Plant") + SEP),
        ("base/sub", "Plant"),
        ("base/sub", "Plant" + SEP),
        ("base/sub/Plant/studies", ".."),
        ("base/sub/Plant", "."),
    ],
    ids=["absolute", "absolute-trailing-sep", "relative", "relative-trailing-sep",
         "bare-name", "bare-name-trailing-sep", "dotdot-from-inside", "dot-from-inside"],
)
def test_remove_deletes_only_the_named_folder_and_stands_in_its_parent(
        valid, tmp_path, tree, remover, cwd, path):
    base, target = tree
    os.makedirs(tmp_path / "elsewhere", exist_ok=True)
    os.chdir(tmp_path / cwd)
    assert getattr(core, remover)(path.format(abs=str(target))) is None
    assert not target.exists()
    assert (base / "sub" / "Sibling").is_dir()
    assert (base / "sub" / "sub" / "Plant").is_dir()
    assert same_dir(os.getcwd(), base / "sub")


@pytest.mark.parametrize("remover", REMOVERS)
@pytest.mark.parametrize("kind", ["missing", "file"])
def test_remove_on_missing_path_or_file_changes_nothing(valid, tmp_path, remover, kind):
    path = tmp_path / "Plant"
    if kind == "file":
        path.write_text("a file")
    start = os.getcwd()
    assert getattr(core, remover)(str(path)) is None
    assert os.getcwd() == start
    assert path.exists() == (kind == "file")


@pytest.mark.parametrize("remover", REMOVERS)
def test_remove_swallows_a_failed_deletion_after_moving_to_parent(valid, tree, monkeypatch, capsys, remover):
    _, target = tree
    fake = FailingShutil(PermissionError("file in use"))
    monkeypatch.setattr(core, "shutil", fake)
    assert getattr(core, remover)(str(target)) is None
    assert fake.paths == [str(target)]
    assert same_dir(os.getcwd(), target.parent)
    assert target.is_dir()
    assert capsys.readouterr() == ("", "")


@pytest.mark.parametrize("remover", REMOVERS)
def test_remove_lets_interrupts_through(valid, tree, monkeypatch, remover):
    _, target = tree
    monkeypatch.setattr(core, "shutil", FailingShutil(KeyboardInterrupt()))
    with pytest.raises(KeyboardInterrupt):
        getattr(core, remover)(str(target))


@pytest.mark.parametrize("remover", REMOVERS)
def test_remove_never_deletes_a_filesystem_root(valid, monkeypatch, remover):
    fake = FailingShutil(AssertionError("must not be called"))
    monkeypatch.setattr(core, "shutil", fake)
    start = os.getcwd()
    root = os.path.abspath(os.sep)
    assert getattr(core, remover)(root) is None
    assert fake.paths == []
    assert os.getcwd() == start

