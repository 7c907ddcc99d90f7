"""Exploring the host's object model: a class as JSON, and where a class lives."""

# simulated_site activates the simulated host, so it comes before brennic_computer.
from simulated_site import simulated_site, step  # isort: skip

import brennic_computer as cc  # noqa: E402


def main():
    with simulated_site():
        step("A model described as JSON")
        model = cc.createPipingTarnel()
        text = cc.inspectClass(model, True)     # indented JSON text
        print("\n".join(text.splitlines()[:10]))
        print("    ...")

        step("Where does the class Model come from?")
        namespace, assembly = cc.findNameSpaceAndAssembly("Model")
        print("namespace:", namespace, " assembly:", assembly)
        print("an unknown class:", cc.findNameSpaceAndAssembly("NoSuchClass"))


if __name__ == "__main__":
    main()
