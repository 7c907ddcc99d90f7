"""A structure model solved with Dodiz, in place (no sandbox)."""

import os

# simulated_site activates the simulated host, so it comes before brennic_computer.
from simulated_site import simulated_site, step  # isort: skip

import brennic_computer as cc  # noqa: E402


def main():
    with simulated_site() as (_, workspace):
        step("Create and save a structure model")
        model = cc.createStructureTarnel()
        cc.executeCommand(cc.createCommand("AddNode", model))
        filename = os.path.join(workspace, "frame.tarnel")
        cc.saveTarnel(model, filename)
        print("model file:", cc.getTarnel(workspace))

        step("Solve it with Dodiz (structure models always use Dodiz)")
        solution = cc.solve(filename, "Dodiz", False)
        if solution is None:
            print("no solution")
        else:
            print("solver:", solution.SolverName, " max displacement:", solution.MaxDisplacement)
        cc.disposeSolution()


if __name__ == "__main__":
    main()
