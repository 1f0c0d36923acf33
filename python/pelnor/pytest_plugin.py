"""The pytest plugin of pytest-pelnor: *.seq files become test items that
pass when their run reaches END, and the pelnor fixture runs sequences from
Python tests.

Options: --pelnor-bin PATH, --pelnor-port N=DEVICE (repeatable; "{worker}" in
DEVICE becomes the pytest-xdist worker's id, and WORKER:N=DEVICE gives a port
to that worker alone), --pelnor-record DIR (keep each test's journal there),
--pelnor-limit SECONDS, --pelnor-answer yes|no."""
import os
import re
import tempfile

import pytest

from .runner import Pelnor, PelnorError


def pytest_addoption(parser):
    group = parser.getgroup("pelnor", "Pelnor sequences")
    group.addoption("--pelnor-bin", metavar="PATH", default=None,
                    help="the pelnor program (default: pelnor on PATH)")
    group.addoption("--pelnor-port", metavar="N=DEVICE", action="append", default=[],
                    help="COM N is DEVICE in the runs (repeatable; {worker} in DEVICE is the "
                         "xdist worker's id; WORKER:N=DEVICE for one worker only)")
    group.addoption("--pelnor-record", metavar="DIR", default=None,
                    help="keep each test's session journal in DIR")
    group.addoption("--pelnor-limit", metavar="SECONDS", type=float, default=None,
                    help="stop each sequence file's run after that long")
    group.addoption("--pelnor-answer", choices=("yes", "no"), default=None,
                    help="the answer to every MBOX_YN( of a sequence file")


def worker_id(config):
    """The xdist worker's id (gw0, gw1 ...), or "main" without xdist."""
    return getattr(config, "workerinput", {}).get("workerid", "main")


def configured_ports(config):
    """The port map of --pelnor-port for this worker; {1: "loop"} when none is given."""
    worker = worker_id(config)
    ports = {}
    for value in config.getoption("pelnor_port"):
        match = re.fullmatch(r"(?:([A-Za-z0-9_]+):)?([1-9])=(.+)", value)
        if not match:
            raise PelnorError(f"--pelnor-port {value}: give N=DEVICE, N from 1 to 9")
        only, number, device = match.groups()
        if only is None or only == worker:
            ports[int(number)] = device.replace("{worker}", worker)
    return ports or {1: "loop"}


class PelnorPlugin:
    def __init__(self, config):
        self.config = config
        self._pelnor = None

    def pelnor(self, journal_dir):
        """A runner whose journals go to journal_dir (--pelnor-record wins);
        PelnorError when the program or a port option is wrong."""
        record = self.config.getoption("pelnor_record")
        return Pelnor(self.config.getoption("pelnor_bin"),
                      journal_dir=os.path.abspath(record) if record else journal_dir,
                      ports=configured_ports(self.config))

    def pytest_collection_modifyitems(self, items):
        # Sequence files to run but no pelnor, or a bad --pelnor-port: a usage
        # error before any test, rather than the same failure for each.
        if any(isinstance(item, SequenceItem) for item in items):
            try:
                self.pelnor(None)
            except PelnorError as error:
                raise pytest.UsageError(str(error)) from None


def pytest_configure(config):
    config.pluginmanager.register(PelnorPlugin(config), "pelnor-plugin")


def _plugin(config):
    return config.pluginmanager.get_plugin("pelnor-plugin")


def pytest_collect_file(file_path, parent):
    if file_path.suffix.lower() == ".seq":
        return SequenceFile.from_parent(parent, path=file_path)
    return None


class SequenceFailed(Exception):
    def __init__(self, result):
        super().__init__(result.explain())
        self.result = result


class SequenceFile(pytest.File):
    def collect(self):
        yield SequenceItem.from_parent(self, name=self.path.name)


class SequenceItem(pytest.Item):
    """One sequence file's run: it passes when the run reaches END."""

    def runtest(self):
        config = self.config
        folder = config.getoption("pelnor_record")
        if not folder:
            folder = str(_temporary_folder(config))
        runner = _plugin(config).pelnor(folder)
        answer = config.getoption("pelnor_answer")
        result = runner.run(self.path, answer=None if answer is None else answer == "yes",
                            limit=config.getoption("pelnor_limit"))
        if result.journal:
            self.user_properties.append(("journal", result.journal))
        self.add_report_section("call", "pelnor log window", "\n".join(result.log))
        if not result.ok:
            raise SequenceFailed(result)

    def repr_failure(self, excinfo, style=None):
        if isinstance(excinfo.value, SequenceFailed):
            return str(excinfo.value)
        if isinstance(excinfo.value, PelnorError):
            return f"{self.path}: {excinfo.value}"
        return super().repr_failure(excinfo, style)

    def reportinfo(self):
        return self.path, 0, f"pelnor sequence {self.name}"


def _temporary_folder(config):
    """A folder for an item's journal under pytest's temporary folder (kept as
    pytest keeps its temporary folders), or a folder of its own."""
    factory = getattr(config, "_tmp_path_factory", None)
    if factory is not None:
        return factory.mktemp("pelnor-journal")
    return tempfile.mkdtemp(prefix="pelnor-journal-")


@pytest.fixture
def pelnor(request, tmp_path):
    """A Pelnor runner for this test: pelnor.run(path, ports={1: "loop"},
    answer=None, limit=None) gives a RunResult; journals go to the test's
    tmp_path (or --pelnor-record DIR); pelnor.journal is the journal reader."""
    try:
        return _plugin(request.config).pelnor(str(tmp_path))
    except PelnorError as error:
        pytest.fail(str(error), pytrace=False)
