"""removeProjectFolder and removeProject on paths through symbolic links: the
folder that the system means by the path is removed, or nothing; nothing else
is ever touched. The expected folder comes from a model of the tree below, walked
component by component as the system walks a path."""

import os
import random
import shutil

import pytest

from support import core

REMOVERS = ["removeProjectFolder", "removeProject"]

# The tree: real folders, files, and links (relative ones, one absolute, one
# pointing back into work). Paths are relative to the tree's base folder.
FOLDERS = ["far", "far/outside", "far/outside/deep", "far/outside/deep/deeper", "far/outside/side",
           "work", "work/proj", "work/proj/inner", "work/other"]
FILES = ["far/f.txt", "far/outside/deep/d.txt", "far/outside/deep/deeper/e.txt", "far/outside/side/s.txt",
         "work/w.txt", "work/proj/Plant.project", "work/proj/inner/a.txt", "work/other/o.txt"]
LINKS = {  # link -> (target relative to the link's folder, or None for the absolute target below)
    "work/link": "../far/outside/deep",
    "work/proj/inner_link": "../../far/outside/deep",
    "work/proj/sib_link": "inner",
    "work/proj/abs_link": None,
    "far/outside/deep/back_link": "../../../work",
}
ABSOLUTE_TARGET = "far/outside/side"
START_FOLDERS = ["", "work", "work/proj", "far/outside/deep"]


def parts(relative):
    return tuple(p for p in relative.split("/") if p)


def build_tree(base):
    for folder in FOLDERS:
        os.makedirs(os.path.join(base, *parts(folder)))
    for name in FILES:
        with open(os.path.join(base, *parts(name)), "w") as f:
            f.write(name)
    for link, target in LINKS.items():
        target = os.path.join(base, *parts(ABSOLUTE_TARGET)) if target is None else os.path.join(*target.split("/"))
        os.symlink(target, os.path.join(base, *parts(link)), target_is_directory=True)


def children(position):
    """The folders and links in a real folder: name -> (is_link, real folder it leads to)."""
    found = {}
    for folder in FOLDERS:
        if parts(folder)[:-1] == position:
            found[parts(folder)[-1]] = (False, parts(folder))
    for link, target in LINKS.items():
        if parts(link)[:-1] == position:
            if target is None:
                real = parts(ABSOLUTE_TARGET)
            else:
                real = list(position)
                for step in target.split("/"):
                    real = real[:-1] if step == ".." else real + [step]
            found[parts(link)[-1]] = (True, tuple(real))
    return found


def snapshot(base):
    """Every entry below `base` as a tuple of names (links as entries, never followed)."""
    entries = set()
    for folder, folders, files in os.walk(base):
        relative = os.path.relpath(folder, base)
        above = () if relative == os.curdir else tuple(relative.split(os.sep))
        entries.update(above + (name,) for name in folders + files)
    return entries


def check_removal(base, remover, start, path, named):
    """Removes `path` from the working directory base/start; `named` is the
    real folder it names (a tuple of names), or None for a path naming a link."""
    start_directory = os.path.join(base, *start)
    os.chdir(start_directory)
    if named is not None:
        assert os.path.samefile(path, os.path.join(base, *named)), "the model disagrees with the system"
    before = snapshot(base)

    assert getattr(core, remover)(path) is None

    where = "%s(%r) from %r" % (remover, path, os.path.join(*start) if start else ".")
    if named is None:
        assert snapshot(base) == before, where
        assert os.getcwd() == start_directory, where
        return
    folder = os.path.join(base, *named)
    after = snapshot(base) if os.path.isdir(base) else set()
    assert after == {entry for entry in before if entry[:len(named)] != named}, where
    assert not os.path.lexists(folder), where
    assert os.path.samefile(os.getcwd(), os.path.dirname(folder)), where


def random_case(rng, base):
    """A random path through the tree: (start folder, path, real folder named or None)."""
    start = parts(rng.choice(START_FOLDERS))
    absolute = rng.random() < 0.4
    position = () if absolute else start
    names, last_is_link = [], False
    for _ in range(rng.randint(1, 5)):
        options = sorted(children(position)) + ["."] + ([".."] if position else [])
        name = rng.choice(options)
        names.append(name)
        if name == "..":
            position, last_is_link = position[:-1], False
        elif name != ".":
            last_is_link, position = children(position)[name]
    path = os.path.join(*names)
    if absolute:
        path = os.path.join(base, path)
    path += rng.choice(["", os.sep, os.sep * 2, os.sep + os.curdir])
    return start, path, None if last_is_link else position


@pytest.fixture
def valid():
    core._validSetup_ = True


@pytest.fixture
def new_tree(tmp_path):
    """Makes fresh trees under tmp_path; skipped where links cannot be made."""
    count = [0]

    def make():
        count[0] += 1
        base = str(tmp_path / ("tree%d" % count[0]))
        os.makedirs(base)
        try:
            build_tree(base)
        except (OSError, NotImplementedError) as error:
            pytest.skip("symbolic links cannot be made here: %s" % error)
        return base

    return make


@pytest.mark.parametrize("remover", REMOVERS)
@pytest.mark.parametrize("start, path, named", [
    # ".." after a link leads where the link's target leads, not back to the link's folder.
    ("work", "link/..", "far/outside"),
    ("work", "link/../..", "far"),
    ("work/proj", "inner_link/..", "far/outside"),
    ("work/proj", "sib_link/..", "work/proj"),
    ("far/outside/deep", "back_link/../far", "far"),
    # A real folder reached through a link is that folder.
    ("work", "link/deeper", "far/outside/deep/deeper"),
    ("work/proj", "abs_link/../deep" + os.sep, "far/outside/deep"),
    # A path naming a link removes nothing, whatever follows it that names the same entry.
    ("work", "link", None),
    ("work", "link" + os.sep, None),
    ("work", "link" + os.sep + os.curdir + os.sep, None),
    ("work/proj", "abs_link", None),
    ("", os.path.join("work", "proj", "sib_link") + os.sep, None),
])
def test_paths_through_links(valid, new_tree, remover, start, path, named):
    base = new_tree()
    check_removal(base, remover, parts(start), path, None if named is None else parts(named))


def test_random_paths_never_touch_anything_outside_the_named_folder(valid, new_tree, tmp_path):
    rng = random.Random(20240608)
    for case in range(300):
        base = new_tree()
        start, path, named = random_case(rng, base)
        check_removal(base, REMOVERS[case % 2], start, path, named)
        os.chdir(str(tmp_path))
        shutil.rmtree(base, ignore_errors=True)
