"""Compiles bench/plain_core.py with Cython 3 for the running interpreter.

Cython (and setuptools, when the interpreter lacks it) come from PyPI into a
tools folder of the build folder, so no environment is changed. The source is
copied as `cython_core.py` (an extension module's name is fixed at compile
time, and the plain file is imported in the same process as `plain_core`), then
built in place with the interpreter's own compiler settings:

    build/bench-cython-<tag>/cython_core.<ext>

`build()` returns that folder, or raises CythonUnavailable with the reason.
"""

import os
import shutil
import subprocess
import sys
import sysconfig

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
SOURCE = os.path.join(BENCH, "plain_core.py")
MODULE_NAME = "cython_core"
CYTHON_REQUIREMENT = "cython>=3,<4"

BUILD_SCRIPT = """
import sys
from setuptools import setup, Extension
from Cython.Build import cythonize
setup(name="cython_core", script_args=["build_ext", "--inplace", "--build-temp", "temp"],
      ext_modules=cythonize([Extension("cython_core", ["cython_core.py"])],
                            compiler_directives={"language_level": 3}, quiet=True))
"""


class CythonUnavailable(Exception):
    """Cython could not be installed or the build failed; the message says why."""


def build_folder():
    tag = sys.implementation.cache_tag + "-" + sysconfig.get_platform()
    return os.path.join(ROOT, "build", "bench-cython-" + tag)


def _run(args, folder, env=None):
    result = subprocess.run(args, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        tail = "\n".join(result.stdout.strip().splitlines()[-12:])
        raise CythonUnavailable("%s failed:\n%s" % (" ".join(args[:4]), tail))


def _tools_env(tools):
    env = dict(os.environ)
    env["PYTHONPATH"] = tools + os.pathsep + env.get("PYTHONPATH", "")
    return env


def _importable(module, env):
    probe = subprocess.run([sys.executable, "-c", "import " + module], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def _install_tools(folder):
    tools = os.path.join(folder, "tools")
    env = _tools_env(tools)
    wanted = [requirement for module, requirement in (("Cython", CYTHON_REQUIREMENT), ("setuptools", "setuptools"))
              if not _importable(module, env)]
    if wanted:
        _run([sys.executable, "-m", "pip", "install", "--quiet", "--disable-pip-version-check",
              "--target", tools] + wanted, folder)
    return env


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def _built_module(folder):
    suffix = sysconfig.get_config_var("EXT_SUFFIX") or ".so"
    path = os.path.join(folder, MODULE_NAME + suffix)
    return path if os.path.exists(path) else None


def build():
    folder = build_folder()
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, MODULE_NAME + ".py")
    source = read(SOURCE)
    unchanged = os.path.exists(copy) and read(copy) == source
    if unchanged and _built_module(folder):
        return folder
    env = _install_tools(folder)
    with open(copy, "wb") as stream:
        stream.write(source)
    shutil.rmtree(os.path.join(folder, "temp"), ignore_errors=True)
    _run([sys.executable, "-c", BUILD_SCRIPT], folder, env)
    if not _built_module(folder):
        raise CythonUnavailable("the Cython build produced no %s module in %s" % (MODULE_NAME, folder))
    return folder


if __name__ == "__main__":
    print(build())
