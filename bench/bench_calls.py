"""Call overhead of the module's functions against plain-Python versions of
the same steps, measured in the same run.

    .venv/bin/python bench/bench_calls.py

Each line gives the time per call of the native function, of the Python
baseline, and their ratio (below 1.0: the native function is faster).
"""

import os
import tempfile
import timeit

import brennic_sim

brennic_sim.activate()

from brennic_computer import brennic_core as core  # noqa: E402

SETTINGS = {"Families": [
    {"Name": f"F{i}", "SubFamilies": []} for i in range(20)
] + [
    {"Name": "DODIZ", "SubFamilies": [{"Name": "PATH", "Settings": [{"Name": "WINDOWS SOLVER PATH", "Value": "d"}]}]},
    {"Name": "NORVEX", "SubFamilies": [{"Name": "PATH", "Settings": [{"Name": "SOLVER PATH", "Value": ""}]}]},
]}


def find_solver_paths(settings):
    def walk(family_name, setting_name):
        result = None
        for family in settings["Families"]:
            if family["Name"] == family_name:
                for sub in family["SubFamilies"]:
                    if sub["Name"] == "PATH":
                        for setting in sub["Settings"]:
                            if setting["Name"] == setting_name:
                                result = setting["Value"]
        return result

    dodiz, norvex = walk("DODIZ", "WINDOWS SOLVER PATH"), walk("NORVEX", "SOLVER PATH")
    return (None if dodiz == "" else dodiz, None if norvex == "" else norvex)


def find_first_file(directory, ext):
    for f in os.listdir(directory):
        if f.lower().endswith(ext) and os.path.isfile(os.path.join(directory, f)):
            return os.path.join(directory, f)
    return ""


def measure(name, native, baseline, number):
    n = min(timeit.repeat(native, number=number, repeat=5)) / number
    b = min(timeit.repeat(baseline, number=number, repeat=5)) / number
    print(f"{name:28s} native {n * 1e6:8.2f} us   python {b * 1e6:8.2f} us   ratio {n / b:5.2f}")


def main():
    with tempfile.TemporaryDirectory() as directory:
        for i in range(30):
            open(os.path.join(directory, f"file{i}.txt"), "w").close()
        open(os.path.join(directory, "model.thf"), "w").close()
        measure("FindSolverPaths", lambda: core.FindSolverPaths(SETTINGS), lambda: find_solver_paths(SETTINGS), 2000)
        measure("find_first_file", lambda: core.find_first_file(directory, ".thf"),
                lambda: find_first_file(directory, ".thf"), 500)
        measure("argument parsing (keywords)", lambda: core.FindDataProjectPaths(dataSources={
            "CurrentDatasDirectory": 1, "CurrentProjectsDirectory": 2}),
            lambda: (lambda dataSources: (dataSources["CurrentDatasDirectory"],
                                          dataSources["CurrentProjectsDirectory"]))(dataSources={
                "CurrentDatasDirectory": 1, "CurrentProjectsDirectory": 2}), 20000)


if __name__ == "__main__":
    main()
