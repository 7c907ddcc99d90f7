"""A piping model from creation to a solution: create, change with a custom
command, save, solve with Norvex in a sandbox, read results, dispose."""

import os

# simulated_site activates the simulated host, so it comes before brennic_computer.
from simulated_site import simulated_site, step  # isort: skip

import brennic_computer as cc  # noqa: E402


def main():
    with simulated_site() as (_, workspace):
        step("Create a piping model")
        model = cc.createPipingTarnel()
        print("layers:", [layer.Name for layer in model.Layers])

        step("Run custom commands on it")
        for name in ("AddLayer", "AddNode", "AddNode"):
            command = cc.createCommand(name, model)
            cc.executeCommand(command)      # changes the model in memory only
        print("layers:", [layer.Name for layer in model.Layers], " nodes:", list(model.Nodes))

        step("Save it (the .fre solver input is written beside it)")
        folder = os.path.join(workspace, "Pipe")
        os.makedirs(folder)
        filename = os.path.join(folder, "pipe.tarnel")
        cc.saveTarnel(model, filename)
        print("files:", sorted(os.listdir(folder)))

        step("Solve it with Norvex in a sandbox copy")
        solution = cc.solve(filename, "Norvex", True)
        print("sandbox:", cc._tempDirectory_, sorted(os.listdir(cc._tempDirectory_)))
        print("solver:", solution.SolverName)
        print("layers:", solution.LayerCount, " nodes:", solution.NodeCount)
        print("max displacement:", solution.MaxDisplacement)
        print("max stress ratio:", solution.MaxStressRatio)

        step("Dispose of the solution (the sandbox goes with it)")
        cc.disposeSolution()
        print("solution held:", cc._Solution_, " sandbox still there:", os.path.isdir(cc._tempDirectory_))


if __name__ == "__main__":
    main()
