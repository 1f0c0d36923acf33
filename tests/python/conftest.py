"""What the tests of pytest-pelnor share: sequence files written as Pelnor
reads them (CP932, CR LF) and the pelnor binary under test."""
import os

import pytest

PELNOR = os.environ.get("PELNOR_TEST_BIN", "pelnor")


def write_seq(folder, name, lines):
    path = os.path.join(str(folder), name)
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("cp932") + b"\r\n")
    return path


@pytest.fixture
def seq_writer(tmp_path):
    return lambda name, lines, folder=tmp_path: write_seq(folder, name, lines)


# A run that reaches END on the loopback port, one with a compile error, and
# one that waits for data that never comes until --limit stops it.
GOOD = ["PORT(1)", "OPEN", "SENDS(\"AB\")", "RECEZ(2)", "%受信しました", "CLOSE", "END"]
COMPILE_ERROR = ["OPEN", "FOO", "END"]
WAITS = ["PORT(1)", "OPEN", "%応答を待ちます", "RECEZ(5)", "END"]
