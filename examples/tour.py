"""The whole road, one example after the other (the README's run command).

    python examples/tour.py [--host sim|dotnet]

--host dotnet runs it against the simulated application's .NET assemblies
through pythonnet's real clr; the default is the simulated host.
"""

import argparse
import os

if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", choices=("sim", "dotnet"), default=os.environ.get("BRENNIC_HOST") or "sim")
    os.environ["BRENNIC_HOST"] = parser.parse_args().host

import simulated_site  # noqa: E402,F401  (starts the host first)
import introspection  # noqa: E402
import piping_model  # noqa: E402
import projects  # noqa: E402
import setup  # noqa: E402
import structure_model  # noqa: E402

if __name__ == "__main__":
    print(f"host: {simulated_site.host.kind}")
    for example in (setup, piping_model, structure_model, projects, introspection):
        print(f"\n######## {example.__name__}: {example.__doc__.splitlines()[0]}")
        example.main()
