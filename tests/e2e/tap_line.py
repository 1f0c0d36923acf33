#!/usr/bin/python3
"""pelnor --tap end to end: a pyserial client as the program under test on
pty:PATH, a pyserial responder as the equipment behind a socat pair. Every byte
0x00-0xFF both ways, the two-port journal, the equipment replayed from it,
each fault kind with its journal note and --seed, signals, and bad input."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

import serial

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
EVENT = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d) "
                   r"(?:COM([12]) )?(TX|RX|OPEN|CLOSE|LINES|ERROR|NOTE)(?: (.*))?$")
# Requests of 1 to 32 bytes that hold every byte value, and a few long ones.
REQUESTS = [bytes(range(i, min(i + 1 + i % 32, 256))) for i in range(0, 256, 17)] + \
    [bytes(range(256)), bytes(range(255, -1, -1))]


def answer(request):
    """What the equipment answers: the length, then the bytes reversed and inverted."""
    return bytes([len(request) % 256]) + bytes(b ^ 0xFF for b in reversed(request))


def wait_for(pred, limit=10.0):
    end = time.monotonic() + limit
    while not pred():
        if time.monotonic() > end:
            return False
        time.sleep(0.01)
    return True


def read_journal(path):
    """(seconds, port, kind, data) of every line; fails on a line that is not an event."""
    events = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert text.endswith("\n"), "the last event is cut off"
    for n, line in enumerate(text.splitlines(), 1):
        m = EVENT.match(line)
        assert m, f"{path}:{n}: not an event: {line!r}"
        stamp = m.group(1)
        seconds = time.mktime(time.strptime(stamp[:19], "%Y-%m-%dT%H:%M:%S"))
        events.append((seconds + int(stamp[20:26]) / 1e6, int(m.group(2) or 0), m.group(3),
                       m.group(4) or ""))
    return events


def data_of(events, port, kind):
    return b"".join(bytes.fromhex(d) for _, p, k, d in events if p == port and k == kind)


def notes_of(events, prefix):
    return [d for _, _, k, d in events if k == "NOTE" and d.startswith(prefix)]


class Equipment(threading.Thread):
    """The responder behind the socat pair: a request is a length byte and that
    many bytes; it answers each with answer(request)."""

    def __init__(self, device):
        super().__init__(daemon=True)
        self.port = serial.Serial(device, 115200, timeout=0.05)
        self.stop = threading.Event()
        self.received = b""

    def run(self):
        pending = b""
        while not self.stop.is_set():
            got = self.port.read(4096)
            self.received += got
            pending += got
            while pending:
                n = pending[0] or 256
                if len(pending) < n + 1:
                    break
                self.port.write(answer(pending[1:n + 1]))
                pending = pending[n + 1:]

    def close(self):
        self.stop.set()
        self.join()
        self.port.close()


def frame(request):
    return bytes([len(request) % 256]) + request


class Fixture(unittest.TestCase):
    """A folder for the link and the journal; the processes started are ended."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelnor-tap-")
        self.link = os.path.join(self.dir, "app")
        self.journal = os.path.join(self.dir, "tap.journal")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def socat_pair(self):
        a, b = os.path.join(self.dir, "tap-end"), os.path.join(self.dir, "equipment-end")
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                 stderr=subprocess.DEVNULL)
        self.procs.append(socat)
        self.assertTrue(wait_for(lambda: os.path.exists(a) and os.path.exists(b)))
        return socat, a, b

    def start_tap(self, b, *extra):
        tap = subprocess.Popen([PELNOR, "--tap", "pty:" + self.link, b, "--record", self.journal,
                                *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(tap)
        self.assertTrue(wait_for(lambda: os.path.islink(self.link)), tap.stderr.read1(4096)
                        if tap.poll() is not None else "no link")
        return tap

    def stop_tap(self, tap, sig=signal.SIGTERM):
        tap.send_signal(sig)
        out, err = tap.communicate(timeout=10)
        return tap.returncode, out.decode(), err.decode()

    def client_exchanges(self, requests, timeout=2.0):
        replies = []
        with serial.Serial(self.link, 115200, timeout=timeout) as client:
            for request in requests:
                client.write(frame(request))
                want = len(answer(request))
                got = b""
                while len(got) < want:
                    more = client.read(want - len(got))
                    if not more:
                        break
                    got += more
                replies.append(got)
        return replies

    def record_with_equipment(self, *extra):
        socat, tap_end, equipment_end = self.socat_pair()
        equipment = Equipment(equipment_end)
        equipment.start()
        tap = self.start_tap(tap_end, *extra)
        try:
            replies = self.client_exchanges(REQUESTS)
        finally:
            code, out, err = self.stop_tap(tap)
            equipment.close()
        return replies, code, out, err, equipment


class TapTest(Fixture):
    def test_every_byte_passes_both_ways_and_the_journal_names_both_ports(self):
        replies, code, out, err, equipment = self.record_with_equipment()
        self.assertEqual(code, 0, err)
        self.assertEqual(replies, [answer(r) for r in REQUESTS])
        requests = b"".join(frame(r) for r in REQUESTS)
        self.assertEqual(equipment.received, requests)
        self.assertFalse(os.path.lexists(self.link), "the pty: link goes at the end")

        events = read_journal(self.journal)
        replies_bytes = b"".join(replies)
        # COM2 is the equipment's side: TX what went to it, RX what came from it.
        self.assertEqual(data_of(events, 2, "TX"), requests)
        self.assertEqual(data_of(events, 2, "RX"), replies_bytes)
        # COM1 is the program's: RX what it sent, TX what it was given.
        self.assertEqual(data_of(events, 1, "RX"), requests)
        self.assertEqual(data_of(events, 1, "TX"), replies_bytes)
        kinds = [(p, k) for _, p, k, _ in events]
        self.assertEqual(kinds[:2], [(1, "OPEN"), (2, "OPEN")])
        self.assertEqual(sorted(kinds[-2:]), [(1, "CLOSE"), (2, "CLOSE")])
        # The program chose 115200: applied to B, both said in the journal.
        self.assertTrue(notes_of(events, "far end settings: 115200 8N1"), events[:8])
        self.assertTrue(notes_of(events, "settings from COM1: 115200 8N1"))
        self.assertTrue(notes_of(events, "a pseudo terminal has no parity"))
        # The dump: SND is A to B, RCV B to A.
        self.assertIn("SND ", out)
        self.assertIn("RCV ", out)
        self.assertRegex(out[:4000], r"SND \d\d:\d\d\.\d\d \[    0\] 0x01\(---\)   0x00\(NUL\)\n")

    def test_the_recorded_equipment_answers_in_its_place(self):
        replies, code, _, err, _ = self.record_with_equipment()
        self.assertEqual(code, 0, err)
        recorded = self.journal
        self.journal = os.path.join(self.dir, "replayed.journal")
        tap = self.start_tap("replay:" + recorded)
        try:
            again = self.client_exchanges(REQUESTS)
        finally:
            code, _, err = self.stop_tap(tap, signal.SIGINT)
        self.assertEqual(code, 0, err)
        self.assertEqual(again, replies)
        events = read_journal(self.journal)
        self.assertEqual(data_of(events, 2, "RX"), b"".join(replies))

    def test_signals_end_the_tap_with_zero_and_remove_the_link(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig):
                tap = self.start_tap("loop")
                code, _, err = self.stop_tap(tap, sig)
                self.assertEqual(code, 0, err)
                self.assertFalse(os.path.lexists(self.link))
                self.assertEqual([k for _, _, k, _ in read_journal(self.journal)][-2:],
                                 ["CLOSE", "CLOSE"])

    def test_the_limit_ends_the_tap_with_zero(self):
        started = time.monotonic()
        tap = self.start_tap("loop", "--limit", "0.5")
        tap.communicate(timeout=10)
        self.assertEqual(tap.returncode, 0)
        self.assertGreaterEqual(time.monotonic() - started, 0.5)
        self.assertFalse(os.path.lexists(self.link))


class FaultTest(Fixture):
    """Each fault kind on a short exchange through a loopback B: what the
    program under test gets back is what went out, faults and all."""

    def through_loop(self, fault, data, seed="1", read_for=1.0, extra=()):
        tap = self.start_tap("loop", "--fault", fault, "--seed", seed, *extra)
        try:
            with serial.Serial(self.link, 115200, timeout=0.2) as client:
                started = time.monotonic()
                client.write(data)
                got = b""
                times = []
                while time.monotonic() - started < read_for:
                    more = client.read(1)
                    if more:
                        got += more
                        times.append(time.monotonic() - started)
        finally:
            code, _, err = self.stop_tap(tap)
        self.assertEqual(code, 0, err)
        return got, times, read_journal(self.journal)

    def test_each_kind_changes_the_line_and_is_noted_at_its_byte(self):
        data = b"ABCDEF"
        cases = [
            ("a>b:drop@3", b"ABDEF", "a>b drop byte 3 (43)"),
            ("a>b:dup@2", b"ABBCDEF", "a>b dup byte 2 (42)"),
            ("b>a:flip@1:5", b"aBCDEF", "b>a flip byte 1 (41) bit 5 to 61"),
            ("a>b:split", b"ABCDEF", "a>b split at byte 1 (41)"),
            ("b>a:hold@4:300", b"ABCDEF", "b>a hold byte 4 (44) 300 ms"),
            ("a>b:delay:200", b"ABCDEF",
             "a>b delay byte 1 (41) 200 ms and the 5 after it up to 200 ms"),
            ("a>b:break@2:100", b"ABCDEF", "a>b break 100 ms before byte 2 (42)"),
        ]
        for fault, want, note in cases:
            with self.subTest(fault=fault):
                got, times, events = self.through_loop(fault, data)
                self.assertEqual(got, want)
                notes = notes_of(events, "fault: ")
                self.assertIn("fault: " + note, notes)
                # The note stands on the port the faulty bytes went to.
                port = 2 if fault.startswith("a>b") else 1
                self.assertIn((port, "fault: " + note),
                              [(p, d) for _, p, k, d in events if k == "NOTE"])
                if fault.startswith("a>b:split"):
                    self.assertEqual([d for _, p, k, d in events if p == 2 and k == "TX"],
                                     ["41", "42", "43", "44", "45", "46"])
                if "hold" in fault:
                    self.assertGreaterEqual(times[3], 0.3)
                    self.assertLess(times[2], 0.3)
                if "delay" in fault:
                    self.assertGreaterEqual(times[0], 0.2)

    def test_the_timeline_shows_both_directions_and_marks_the_faults(self):
        svg = os.path.join(self.dir, "tap.svg")
        self.through_loop("a>b:drop@2", b"XYZ", read_for=0.5, extra=("--timeline", svg))
        again = os.path.join(self.dir, "again.svg")
        subprocess.run([PELNOR, "--timeline", self.journal, again], check=True)
        for path in (svg, again):
            with self.subTest(svg=path):
                root = ET.parse(path).getroot()
                texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
                self.assertIn("A→B", texts)
                self.assertIn("B→A", texts)
                faults = [g for g in root.iter("{http://www.w3.org/2000/svg}g")
                          if g.get("class") == "mark fault"]
                self.assertEqual(len(faults), 1)

    def test_the_same_seed_gives_the_same_faults(self):
        data = bytes(range(200))
        runs = {}
        for seed in ("7", "7", "8"):
            got, _, events = self.through_loop("a>b:drop%20", data, seed=seed, read_for=0.6)
            runs.setdefault(seed, []).append((got, notes_of(events, "fault: ")))
            self.assertIn("faults seed " + seed, notes_of(events, "faults seed"))
        self.assertEqual(runs["7"][0], runs["7"][1])
        self.assertNotEqual(runs["7"][0], runs["8"][0])
        got, notes = runs["7"][0]
        self.assertEqual(len(got) + len(notes), 200)


class BadInputTest(Fixture):
    def run_tap(self, *args):
        return subprocess.run([PELNOR, "--tap", *args], capture_output=True, text=True,
                              timeout=20)

    def test_bad_input_is_refused_clearly_and_leaves_nothing(self):
        cases = [
            (["pty:" + "LINK", "--fault", "a>b:drop"], 2, "option --fault 'a>b:drop': drop needs"),
            (["pty:" + "LINK", "loop", "--fault", "x>y:drop@1"], 2, "'x>y': the direction"),
            (["pty:" + "LINK", "loop", "--fault", "a>b:smash@1"], 2, "'smash': the kind"),
            (["pty:" + "LINK"], 2, "--tap takes two devices"),
            (["pty:" + "LINK", "/nonexistent/ttyX"], 4, "B (/nonexistent/ttyX): cannot open"),
            (["pty:" + "LINK", "replay:/nonexistent.journal"], 4, "B (replay:/nonexistent"),
        ]
        for args, code, text in cases:
            args = [a.replace("LINK", self.link) for a in args]
            with self.subTest(args=args):
                result = self.run_tap(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(text, result.stderr)
                self.assertFalse(os.path.lexists(self.link))

    def test_recording_over_the_replayed_journal_is_refused_and_it_is_kept(self):
        journal = os.path.join(self.dir, "kept.journal")
        text = "2027-01-03T10:00:00.000000+09:00 COM2 OPEN COM2 9600 8N1 device=loop\n"
        with open(journal, "w", encoding="utf-8") as f:
            f.write(text)
        for record in (journal, os.path.join(self.dir, ".", "kept.journal")):
            with self.subTest(record=record):
                result = self.run_tap("pty:" + self.link, "replay:" + journal + "?speed=2",
                                      "--record", record)
                self.assertEqual(result.returncode, 2)
                self.assertIn("is the journal B replays", result.stderr)
                with open(journal, encoding="utf-8") as f:
                    self.assertEqual(f.read(), text)

    def test_a_journal_without_com2_sessions_is_said_so(self):
        single = os.path.join(self.dir, "single.journal")
        with open(single, "w", encoding="utf-8") as f:
            f.write("2027-01-03T10:00:00.000000+09:00 OPEN COM1 9600 8N1 device=loop\n"
                    "2027-01-03T10:00:00.100000+09:00 TX 41\n"
                    "2027-01-03T10:00:00.200000+09:00 RX 42\n")
        result = self.run_tap("pty:" + self.link, "replay:" + single)
        self.assertEqual(result.returncode, 4)
        self.assertIn(f"ジャーナル {single} に COM2 のセッションがありません", result.stderr)

    def test_equipment_that_fails_mid_session_ends_the_tap_with_4_and_a_whole_journal(self):
        socat, tap_end, equipment_end = self.socat_pair()
        equipment = Equipment(equipment_end)
        equipment.start()
        tap = self.start_tap(tap_end)
        self.assertEqual(self.client_exchanges(REQUESTS[:3]),
                         [answer(r) for r in REQUESTS[:3]])
        equipment.close()
        socat.kill()
        socat.wait()
        out, err = tap.communicate(timeout=10)
        self.assertEqual(tap.returncode, 4)
        self.assertIn("B (" + tap_end + ")", err.decode())
        self.assertFalse(os.path.lexists(self.link))
        events = read_journal(self.journal)
        self.assertEqual(data_of(events, 2, "TX"), b"".join(frame(r) for r in REQUESTS[:3]))
        self.assertIn((2, "ERROR"), [(p, k) for _, p, k, _ in events])
        self.assertEqual(sorted((p, k) for _, p, k, _ in events[-2:]), [(1, "CLOSE"), (2, "CLOSE")])


if __name__ == "__main__":
    unittest.main()
