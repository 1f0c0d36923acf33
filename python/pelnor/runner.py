"""Runs sequences with the installed pelnor program (pelnor --run) and gives
what a run left: its exit status and what it means, the lines of the send,
receive and log windows, the message boxes, and the events of its journal."""
import dataclasses
import os
import shutil
import signal
import subprocess
import tempfile
from typing import Dict, List, Optional, Union

from . import journal as journal_module

EXIT_MEANINGS = {
    0: "the run reached END (or the end of the text)",
    1: "compile error",
    2: "usage or file error (or output that could not be written)",
    3: "stopped by the time limit (--limit)",
    4: "fatal run error or port failure",
    127: "pelnor could not start its headless runner (pelnor-run)",
}


class PelnorError(Exception):
    """Pelnor cannot be run as asked: no program, a bad port, a resource that is not there."""


def meaning_of(status: int) -> str:
    """What an exit status of pelnor --run means."""
    if status in EXIT_MEANINGS:
        return EXIT_MEANINGS[status]
    number = status - 128 if status > 128 else -status if status < 0 else 0
    if number:
        try:
            name = signal.Signals(number).name
        except ValueError:
            name = "an unknown signal"
        return f"stopped by signal {number} ({name})"
    return "an exit status pelnor does not give"


def find_pelnor(binary: Optional[str] = None) -> str:
    """The pelnor program: binary when given (it must be there), else pelnor on PATH."""
    if binary:
        path = shutil.which(binary) if os.sep not in binary else binary
        if not path or not os.path.isfile(path) or not os.access(path, os.X_OK):
            raise PelnorError(f"the pelnor program {binary} is not there or cannot be run")
        return os.path.abspath(path)
    found = shutil.which("pelnor")
    if not found:
        raise PelnorError("no pelnor on PATH: install Pelnor, put its bin folder on PATH, "
                          "or name the program (--pelnor-bin PATH)")
    return found


def port_arguments(ports: Dict[int, str]) -> List[str]:
    args = []
    for number, device in sorted(ports.items()):
        if not isinstance(number, int) or not 1 <= number <= 9:
            raise PelnorError(f"port {number!r}: COM numbers are 1 to 9")
        if not device:
            raise PelnorError(f"port {number}: no device")
        args += ["--port", f"{number}={device}"]
    return args


@dataclasses.dataclass
class RunResult:
    path: str
    status: int
    send: List[str]            # the send window's lines
    receive: List[str]         # the receive window's lines
    log: List[str]             # the log window's lines
    boxes: List[str]           # the message boxes shown
    events: List[journal_module.Event]
    journal: Optional[str]     # the journal's path (None when it was not kept)
    stderr: str
    command: List[str]

    @property
    def meaning(self) -> str:
        return meaning_of(self.status)

    @property
    def ok(self) -> bool:
        return self.status == 0

    def explain(self) -> str:
        """The failure report: exit status and meaning, the log window, errors, the journal."""
        lines = [f"{self.path}: exit status {self.status}: {self.meaning}", "log window:"]
        lines += ["  " + line for line in self.log] or ["  (empty)"]
        if self.stderr.strip():
            lines += ["standard error:"] + ["  " + line for line in self.stderr.splitlines()]
        lines.append(f"journal: {self.journal}" if self.journal else "journal: not kept")
        return "\n".join(lines)


_WINDOWS = {"SND ": "send", "RCV ": "receive", "LOG ": "log", "BOX ": "boxes"}


class Pelnor:
    """Runs sequences. binary: the pelnor program (default: pelnor on PATH);
    journal_dir: where journals are kept (default: not kept); ports: the
    default port map of run()."""

    def __init__(self, binary: Optional[str] = None, journal_dir: Optional[str] = None,
                 ports: Optional[Dict[int, str]] = None):
        self.binary = find_pelnor(binary)
        self.journal_dir = journal_dir
        self.ports = dict(ports) if ports else {1: "loop"}
        self.journal = journal_module

    def run(self, path: Union[str, os.PathLike], ports: Optional[Dict[int, str]] = None,
            answer: Optional[bool] = None, limit: Optional[float] = None,
            journal: Optional[str] = None, timeout: Optional[float] = None) -> RunResult:
        """Runs one sequence file. ports maps COM numbers to devices (as
        pelnor --run --port takes them); answer is every MBOX_YN('s answer;
        limit stops the run after that many seconds; journal names the
        journal file to write (default: in journal_dir, else not kept)."""
        path = os.fspath(path)
        if not os.path.exists(path):
            raise PelnorError(f"no sequence file {path}")
        keep = journal is not None or self.journal_dir is not None
        if journal is None:
            folder = self.journal_dir or tempfile.mkdtemp(prefix="pelnor-")
            os.makedirs(folder, exist_ok=True)
            journal = _free_name(folder, os.path.splitext(os.path.basename(path))[0])
        command = [self.binary, "--run", *port_arguments(self.ports if ports is None else ports),
                   "--record", journal]
        if answer is not None:
            command += ["--answer", "yes" if answer and answer != "no" else "no"]
        if limit is not None:
            command += ["--limit", str(limit)]
        command += ["--", path]
        if timeout is None and limit is not None:
            timeout = float(limit) + 60
        done = subprocess.run(command, capture_output=True, timeout=timeout)
        windows = {"send": [], "receive": [], "log": [], "boxes": []}
        for line in done.stdout.decode("utf-8", errors="replace").splitlines():
            window = _WINDOWS.get(line[:4])
            if window:
                windows[window].append(line[4:])
        events = journal_module.read(journal) if os.path.exists(journal) else []
        if not keep:
            shutil.rmtree(os.path.dirname(journal), ignore_errors=True)
        return RunResult(path, done.returncode, events=events,
                         journal=journal if keep and os.path.exists(journal) else None,
                         stderr=done.stderr.decode("utf-8", errors="replace"), command=command,
                         **windows)


def _free_name(folder, stem):
    """folder/stem.journal, or stem-2.journal ... when taken."""
    candidate, n = os.path.join(folder, stem + ".journal"), 2
    while os.path.exists(candidate):
        candidate = os.path.join(folder, f"{stem}-{n}.journal")
        n += 1
    return candidate
