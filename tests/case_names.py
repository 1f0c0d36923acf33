#!/usr/bin/python3
"""Every case of a parameterized GoogleTest suite prints its parameter as
text (its name, or the statement it compiles): a test name that holds the
bytes of an object (a pointer among them) changes from build to build, and CI
history cannot follow the case.

Usage: tests/case_names.py TEST_PROGRAM...
"""
import re
import subprocess
import sys

RAW_OBJECT = re.compile(r"GetParam\(\) = \d+-byte object <")


def unnamed_cases(program):
    listing = subprocess.run([program, "--gtest_list_tests"], capture_output=True, check=True)
    text = listing.stdout.decode("utf-8", "replace")
    suite = ""
    for line in text.splitlines():
        if not line.startswith(" "):
            suite = line.split()[0] if line.strip() else suite
            continue
        if RAW_OBJECT.search(line):
            yield suite + line.strip()


def main():
    bad = [case for program in sys.argv[1:] for case in unnamed_cases(program)]
    for case in bad:
        print("unnamed case: " + case)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
