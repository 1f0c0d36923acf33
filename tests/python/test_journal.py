"""The journal reader on its own (no pytest plugin needed): every kind of
line, the port of a two-port journal, escapes, a cut last line, and lines
that are no events named by file and line."""
import datetime

import pytest

from pelnor import journal

HEAD = "2026-12-18T15:36:39.123456+09:00"


@pytest.mark.parametrize("line, kind, port, text, data", [
    (f"{HEAD} TX 02 41 42 03", "TX", None, "02 41 42 03", b"\x02AB\x03"),
    (f"{HEAD} COM2 RX 06", "RX", "COM2", "06", b"\x06"),
    (f"{HEAD} CLOSE COM1", "CLOSE", None, "COM1", b""),
    (f"{HEAD} NOTE line 4: SEND(\"a\\\\b\\x09\")", "NOTE", None, "line 4: SEND(\"a\\b\t\")", b""),
    (f"{HEAD} COM1 LINES CTS=1 DSR=1 RI=0 DCD=0", "LINES", "COM1", "CTS=1 DSR=1 RI=0 DCD=0", b""),
    ("2026-12-18T06:36:39Z ERROR PARITY FRAME: 2 bytes", "ERROR", None, "PARITY FRAME: 2 bytes", b""),
])
def test_each_kind_of_line(line, kind, port, text, data):
    event = journal.parse_line(line, 7)
    assert (event.kind, event.port, event.text, event.data, event.line) == \
        (kind, port, text, data, 7)
    assert event.time.utcoffset() is not None


def test_time_stamps_keep_their_offset_and_microseconds():
    event = journal.parse_line(f"{HEAD} RX 41")
    assert event.time == datetime.datetime(2026, 12, 18, 6, 36, 39, 123456,
                                           tzinfo=datetime.timezone.utc)
    assert event.time.utcoffset() == datetime.timedelta(hours=9)


def test_reads_a_file_and_leaves_out_a_last_line_cut_short(tmp_path):
    path = tmp_path / "run.journal"
    path.write_bytes((f"{HEAD} OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 "
                      f"device=/dev/tty USB\n{HEAD} TX 41\n\n{HEAD} RX 4").encode())
    events = journal.read(path)
    assert [e.kind for e in events] == ["OPEN", "TX"]
    assert events[0].text.endswith("device=/dev/tty USB")
    assert journal.sent_bytes(events) == b"A" and journal.received_bytes(events) == b""


@pytest.mark.parametrize("line, reason", [
    ("not a journal line", "not an event"),
    ("2026-13-45T99:00:00+09:00 TX 41", "not an event"),
    ("2026-12-18T15:36:39 TX 41", "not an event"),  # no offset: not a time of the journal
    (f"{HEAD} SEND 41", "unknown kind SEND"),
    (f"{HEAD} TX 4", "TX data is not hex pairs"),
    (f"{HEAD} RX 41 zz", "RX data is not hex pairs"),
])
def test_a_line_that_is_no_event_is_named_by_file_and_line(tmp_path, line, reason):
    path = tmp_path / "bad.journal"
    path.write_text(f"{HEAD} TX 41\n{line}\n")
    with pytest.raises(journal.JournalError) as error:
        journal.read(path)
    assert str(error.value).startswith(f"{path}:2: {reason}")
