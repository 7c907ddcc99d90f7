import pytest

from support import core


def family(name, *subfamilies):
    return {"Name": name, "SubFamilies": list(subfamilies)}


def sub(name, **settings):
    return {"Name": name, "Settings": [{"Name": k.replace("_", " "), "Value": v} for k, v in settings.items()]}


def dodiz(value):
    return family("DODIZ", sub("PATH", WINDOWS_SOLVER_PATH=value))


def norvex(value):
    return family("NORVEX", sub("PATH", SOLVER_PATH=value))


@pytest.mark.parametrize(
    "families, expected",
    [
        ([], (None, None)),
        ([dodiz("C:/dodiz.exe"), norvex("")], ("C:/dodiz.exe", None)),
        ([dodiz(""), norvex("C:/norvex.exe")], (None, "C:/norvex.exe")),
        # Each setting name counts only inside its own family.
        ([family("DODIZ", sub("PATH", SOLVER_PATH="x")), family("NORVEX", sub("PATH", WINDOWS_SOLVER_PATH="y"))], (None, None)),
        # Names are compared exactly.
        ([family("Dodiz", sub("PATH", WINDOWS_SOLVER_PATH="x")), family("NORVEX", sub("path", SOLVER_PATH="y"))], (None, None)),
        # The last match in document order wins.
        ([family("DODIZ", sub("PATH", WINDOWS_SOLVER_PATH="first"), sub("PATH", WINDOWS_SOLVER_PATH="second"))], ("second", None)),
        ([dodiz("a"), dodiz("b")], ("b", None)),
        # Only the exact empty string becomes None; other values pass as they are.
        ([dodiz(None), norvex(0)], (None, 0)),
        ([dodiz(" ")], (" ", None)),
        # Families that do not match need no SubFamilies.
        ([{"Name": "OLVARIS"}, norvex("n")], (None, "n")),
    ],
)
def test_find_solver_paths(families, expected):
    assert core.FindSolverPaths({"Families": families}) == expected


@pytest.mark.parametrize(
    "settings, missing",
    [
        ({}, "Families"),
        ({"Families": [{"SubFamilies": []}]}, "Name"),
        ({"Families": [{"Name": "DODIZ"}]}, "SubFamilies"),
        ({"Families": [family("NORVEX", {"Name": "PATH"})]}, "Settings"),
        ({"Families": [family("NORVEX", {"Name": "PATH", "Settings": [{"Name": "SOLVER PATH"}]})]}, "Value"),
        ({"Families": [family("DODIZ", {"Settings": []})]}, "Name"),
    ],
)
def test_find_solver_paths_missing_key(settings, missing):
    with pytest.raises(KeyError) as error:
        core.FindSolverPaths(settings)
    assert error.value.args == (missing,)


@pytest.mark.parametrize("settings", [{"Families": 3}, {"Families": [["DODIZ"]]}, [1, 2], None])
def test_find_solver_paths_wrong_shape(settings):
    with pytest.raises(TypeError):
        core.FindSolverPaths(settings)


def test_find_solver_paths_reads_families_once_per_solver():
    reads = []

    class Settings(dict):
        def __getitem__(self, key):
            reads.append(key)
            return super().__getitem__(key)

    assert core.FindSolverPaths(Settings(Families=[dodiz("d"), norvex("n")])) == ("d", "n")
    assert reads == ["Families", "Families"]


def test_find_data_project_paths():
    sources = {"CurrentDatasDirectory": "", "CurrentProjectsDirectory": "P", "Other": 1}
    assert core.FindDataProjectPaths(sources) == ("", "P")
    with pytest.raises(KeyError) as error:
        core.FindDataProjectPaths({"CurrentDatasDirectory": "D"})
    assert error.value.args == ("CurrentProjectsDirectory",)
    with pytest.raises(TypeError):
        core.FindDataProjectPaths(["CurrentDatasDirectory"])


def test_find_data_project_paths_follows_every_change_of_the_object():
    sources = {"CurrentDatasDirectory": "D", "CurrentProjectsDirectory": "P"}
    for _ in range(3):  # read again unchanged (cached where the runtime allows it)
        assert core.FindDataProjectPaths(sources) == ("D", "P")
    sources["CurrentDatasDirectory"] = "D2"
    assert core.FindDataProjectPaths(sources) == ("D2", "P")
    other = dict(sources, CurrentProjectsDirectory="Q")
    assert core.FindDataProjectPaths(other) == ("D2", "Q")
    assert core.FindDataProjectPaths(sources) == ("D2", "P")
    sources.update(CurrentDatasDirectory="D3")
    assert core.FindDataProjectPaths(sources) == ("D3", "P")
    del sources["CurrentProjectsDirectory"]
    with pytest.raises(KeyError):
        core.FindDataProjectPaths(sources)
    sources.clear()
    sources.update(CurrentDatasDirectory="E", CurrentProjectsDirectory="F")
    assert core.FindDataProjectPaths(sources) == ("E", "F")
