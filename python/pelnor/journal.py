"""The session journal of pelnor --run --record: one event a line,
"TIME [COMn ]KIND[ DATA]" (see docs/journal.md), read into Event objects.
Usable without pytest: pelnor.journal.read(path)."""
import dataclasses
import datetime
import re
from typing import List, Optional

KINDS = ("TX", "RX", "OPEN", "CLOSE", "LINES", "ERROR", "NOTE")
_LINE = re.compile(r"(\S+) (?:(COM[1-9]) )?([A-Z]+)(?: (.*))?\Z", re.S)


class JournalError(ValueError):
    """A line that is not an event; the message names the file and the line."""


@dataclasses.dataclass(frozen=True)
class Event:
    time: datetime.datetime      # aware: the offset from UTC in force then
    kind: str                    # one of KINDS
    text: str                    # the data as written, escapes resolved ("" for none)
    port: Optional[str] = None   # "COM2" in a journal of two ports, else None
    data: bytes = b""            # the bytes of a TX or RX
    line: int = 0                # 1-based line of the journal

    @property
    def sent(self):
        return self.kind == "TX"

    @property
    def received(self):
        return self.kind == "RX"


def _unescape(text):
    """Data of the kinds other than TX and RX: \\\\ is a backslash, \\xNN a control character."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and text[i + 1:i + 2] == "\\":
            out.append("\\")
            i += 2
        elif text[i] == "\\" and re.match(r"x[0-9A-Fa-f]{2}", text[i + 1:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _time(stamp):
    try:
        time = datetime.datetime.fromisoformat(stamp.replace("Z", "+00:00"))
    except ValueError:
        return None
    return time if time.tzinfo is not None else None


def parse_line(text, line=0, where="journal"):
    """One event of a line without its line feed."""
    match = _LINE.match(text)
    time = _time(match.group(1)) if match else None
    if not match or time is None:
        raise JournalError(f"{where}:{line}: not an event: {text[:80]!r}")
    _, port, kind, data = match.groups()
    data = data or ""
    if kind not in KINDS:
        raise JournalError(f"{where}:{line}: unknown kind {kind}")
    if kind in ("TX", "RX"):
        try:
            raw = bytes(int(pair, 16) for pair in data.split(" ")) if data else b""
        except ValueError:
            raise JournalError(f"{where}:{line}: {kind} data is not hex pairs: {data[:80]!r}")
        if any(len(pair) != 2 for pair in data.split(" ")):
            raise JournalError(f"{where}:{line}: {kind} data is not hex pairs: {data[:80]!r}")
        return Event(time, kind, data, port, raw, line)
    return Event(time, kind, _unescape(data), port, b"", line)


def read(path) -> List[Event]:
    """Every event of a journal file. A last line without its line feed (a
    run killed in the middle of a write) is left out, as replay: does."""
    with open(path, "rb") as f:
        raw = f.read()
    lines = raw.split(b"\n")
    complete = lines[:-1]  # what follows the last line feed is cut short or empty
    events = []
    for number, line in enumerate(complete, start=1):
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            raise JournalError(f"{path}:{number}: not UTF-8")
        if text:
            events.append(parse_line(text, number, path))
    return events


def sent_bytes(events, port=None) -> bytes:
    """All bytes sent, in order (of one port when given)."""
    return b"".join(e.data for e in events if e.kind == "TX" and (port is None or e.port == port))


def received_bytes(events, port=None) -> bytes:
    """All bytes received, in order (of one port when given)."""
    return b"".join(e.data for e in events if e.kind == "RX" and (port is None or e.port == port))
