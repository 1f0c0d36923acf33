#!/usr/bin/python3
"""Installs pytest-pelnor from the checkout as a user would (pip, no build
isolation, no index, over Debian's setuptools) into a folder of its own, and
runs its tests with Debian's pytest against the built pelnor:
  run_tests.py PELNOR_BINARY PYTHON_PACKAGE_DIR [PYTEST ARGS...]"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    pelnor, package, *pytest_args = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="pelnor-python-") as work:
        # A copy, so that the build leaves nothing in the checkout.
        source = shutil.copytree(package, os.path.join(work, "source"),
                                 ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
        site = os.path.join(work, "site")
        install = subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index",
                                  "--no-build-isolation", "--target", site, source],
                                 capture_output=True, text=True)
        if install.returncode != 0:
            print(install.stdout, install.stderr, sep="\n")
            return install.returncode
        env = dict(os.environ, PYTHONPATH=site, PELNOR_TEST_BIN=os.path.abspath(pelnor),
                   PYTHONDONTWRITEBYTECODE="1",
                   PATH=os.path.dirname(os.path.abspath(pelnor)) + os.pathsep + os.environ["PATH"])
        return subprocess.run([sys.executable, "-m", "pytest", "-p", "pytester", "-p",
                               "no:cacheprovider", "-q", *pytest_args], cwd=HERE, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
