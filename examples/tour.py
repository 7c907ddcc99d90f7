"""The whole road, one example after the other (the README's run command)."""

import simulated_site  # noqa: F401  (activates the simulated host first)
import introspection
import piping_model
import projects
import setup
import structure_model

if __name__ == "__main__":
    for example in (setup, piping_model, structure_model, projects, introspection):
        print(f"\n######## {example.__name__}: {example.__doc__.splitlines()[0]}")
        example.main()
