#!/usr/bin/python3
"""The real binary with pty:PATH (a pyserial program as the program under test),
the session journal of --record (also after SIGKILL), and replay:JOURNAL of a
run recorded against a pyserial responder over a socat pair."""
import os
import re
import resource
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
PYTHON = "/usr/bin/python3"
STAMP = re.compile(r"^\d\d:\d\d\.\d\d ")
EVENT = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d) "
                   r"(TX|RX|OPEN|CLOSE|LINES|ERROR|NOTE)(?: (.*))?$")


def write_seq(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("cp932"))
    return path


def wait_for(pred, limit=10.0):
    end = time.monotonic() + limit
    while not pred():
        if time.monotonic() > end:
            return False
        time.sleep(0.01)
    return True


def read_journal(path, killed=False):
    """(seconds, kind, data) of every line; fails on a line that is not an event.
    killed: the run was killed, and a write cut off at the kill may have left
    the last event without its end; it is left out, as the program's reader does."""
    events = []
    with open(path, "rb") as f:
        raw = f.read()
    if killed and not raw.endswith(b"\n"):
        raw = raw[:raw.rfind(b"\n") + 1]
    text = raw.decode("utf-8")
    assert text == "" or text.endswith("\n"), "the last event is cut off"
    for n, line in enumerate(text.splitlines(), 1):
        m = EVENT.match(line)
        assert m, f"{path}:{n}: not an event: {line!r}"
        stamp = m.group(1)
        seconds = time.mktime(time.strptime(stamp[:19], "%Y-%m-%dT%H:%M:%S"))
        events.append((seconds + int(stamp[20:26]) / 1e6, m.group(2), m.group(3) or "", n))
    return events


def masked(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp932").split("\r\n")
    return [STAMP.sub("hh:mm.ss ", line) for line in lines]


# The program under test: opens the link as its serial port at 57600 baud,
# sends PING, closes and opens the port again, sends AGAIN and waits for PONG.
PROGRAM = r"""
import os, sys, time, serial
link = sys.argv[1]
for _ in range(1000):
    if os.path.islink(link):
        break
    time.sleep(0.01)
port = serial.Serial(link, 57600, timeout=5)
port.write(b"PING")
port.flush()
port.close()
time.sleep(0.3)
port = serial.Serial(link, 57600, timeout=5)
port.write(b"AGAIN")
print(port.read(4).decode(), flush=True)
port.close()
"""


# Every catchable signal whose default action ends the process (but SIGPIPE
# and SIGXFSZ, which the programs ignore) ends a run as SIGTERM does.
STOP_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT, signal.SIGXCPU,
                signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
                signal.SIGRTMIN, signal.SIGRTMAX]


class PtyDevice(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.link = os.path.join(self.dir, "ttyPELNOR")

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_pyserial_program_exchanges_data_and_the_link_goes(self):
        seq = write_seq(self.dir, "pty.seq",
                        "OPEN\nTIME_OUT(10)\nRECEZ(4)\nRECEZ(5)\nSENDS(\"PONG\")\nSLEEP(1)\nEND\n")
        program = subprocess.Popen([PYTHON, "-c", PROGRAM, self.link], stdout=subprocess.PIPE)
        run = subprocess.run([PELNOR, "--run", seq, "--port", f"1=pty:{self.link}",
                              "--record", "j.txt", "--save", "out", "--limit", "20"],
                             cwd=self.dir, capture_output=True, timeout=30)
        answer = program.communicate(timeout=10)[0].decode().strip()
        self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
        self.assertEqual(answer, "PONG")
        self.assertFalse(os.path.lexists(self.link))
        rcv = "".join(masked(os.path.join(self.dir, "out.rcv")))
        for byte in b"PINGAGAIN":
            self.assertIn(f"0x{byte:02X}({chr(byte)})", rcv)
        events = read_journal(os.path.join(self.dir, "j.txt"))
        notes = [e[2] for e in events if e[1] == "NOTE"]
        # The program's own settings, as the pseudo terminal tells them.
        self.assertIn("far end settings: 57600 8N1 cts=0 xon=0 xoff=0", notes)

    def test_the_link_goes_and_the_journal_closes_after_a_stopping_signal(self):
        seq = write_seq(self.dir, "wait.seq", "OPEN\n%開いた\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        for sig in STOP_SIGNALS:
            with self.subTest(sig=sig):
                journal = os.path.join(self.dir, f"{int(sig)}.journal")
                proc = subprocess.Popen([PELNOR, "--run", seq, "--port", f"1=pty:{self.link}",
                                         "--record", journal],
                                        cwd=self.dir, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                proc.stdout.readline()  # opened
                self.assertTrue(os.path.islink(self.link))
                proc.send_signal(sig)
                proc.communicate(timeout=10)
                self.assertEqual(proc.returncode, 128 + sig)
                self.assertFalse(os.path.lexists(self.link))
                # The run stopped as Stop does: the port closed, and the journal says so.
                kinds = [e[1] for e in read_journal(journal)]
                self.assertEqual((kinds[0], kinds[-1]), ("OPEN", "CLOSE"))

    def test_the_desktop_program_ends_cleanly_on_a_stopping_signal(self):
        # A logout sends SIGTERM: the run stops as Stop does and the program
        # ends without asking, the link removed and the recorded journal closed.
        seq = write_seq(self.dir, "desk.seq", "OPEN\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        records = os.path.join(self.dir, "records")
        os.mkdir(records)
        for sig in STOP_SIGNALS:
            with self.subTest(sig=sig):
                profile = os.path.join(self.dir, f"{int(sig)}.ini")
                folder = os.path.join(records, str(int(sig)))
                os.mkdir(folder)
                with open(profile, "w", encoding="utf-8") as f:
                    f.write(f"[通信ポート]\nCOM1=pty:{self.link}\n[システム環境]\nComp=0\n"
                            f"AutoRun=1\n[記録]\n記録する=1\nフォルダ={folder}\n")
                env = dict(os.environ, QT_QPA_PLATFORM="offscreen", PELNOR_PROFILE=profile)
                proc = subprocess.Popen([PELNOR, seq], cwd=self.dir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    self.assertTrue(wait_for(lambda: os.path.islink(self.link), 20),
                                    "the automatic run did not open the pty")
                    proc.send_signal(sig)
                    proc.communicate(timeout=10)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                self.assertEqual(proc.returncode, 128 + sig)
                self.assertFalse(os.path.lexists(self.link))
                journals = os.listdir(folder)
                self.assertEqual(len(journals), 1, journals)
                kinds = [e[1] for e in read_journal(os.path.join(folder, journals[0]))]
                self.assertEqual((kinds[0], kinds[-1]), ("OPEN", "CLOSE"))

    def test_a_path_in_use_is_refused_and_kept(self):
        with open(self.link, "w") as f:
            f.write("mine")
        seq = write_seq(self.dir, "open.seq", "OPEN\nEND\n")
        stale = os.path.join(self.dir, "stale")
        os.symlink("/dev/pts/999999", stale)
        cases = [(self.link, "【ポートＯＰＥＮ(OPEN)エラー[80]】"),
                 (os.path.join(self.dir, "no", "tty"), "【ポートＯＰＥＮ(OPEN)エラー[2]】"),
                 (stale, None)]
        for path, error in cases:
            with self.subTest(path=path):
                run = subprocess.run([PELNOR, "--run", seq, "--port", f"1=pty:{path}"],
                                     cwd=self.dir, capture_output=True, timeout=20)
                out = run.stdout.decode()
                if error:
                    self.assertIn(error, out)
                else:
                    self.assertNotIn("エラー", out)
                    self.assertFalse(os.path.lexists(stale))
        with open(self.link) as f:
            self.assertEqual(f.read(), "mine")


class Responder(threading.Thread):
    """The far end over a socat pair: ENQ gets ACK after 0.4 s; four bytes get
    OK after 0.3 s and GO 0.3 s later."""

    def __init__(self, device):
        super().__init__(daemon=True)
        self.port = serial.Serial(device, 9600, timeout=0.05)
        self.stop = threading.Event()

    def run(self):
        got = b""
        while not self.stop.is_set():
            got += self.port.read(1)
            if got == b"\x05":
                time.sleep(0.4)
                self.port.write(b"\x06")
                got = b""
            elif len(got) == 4:
                time.sleep(0.3)
                self.port.write(b"OK")
                time.sleep(0.3)
                self.port.write(b"GO")
                got = b""


class Counter(threading.Thread):
    """The far end over a socat pair that answers every "?" with the number of
    questions so far, "#1", "#2" ..., after 0.2 s."""

    def __init__(self, device):
        super().__init__(daemon=True)
        self.port = serial.Serial(device, 9600, timeout=0.05)
        self.stop = threading.Event()

    def run(self):
        asked = 0
        while not self.stop.is_set():
            if self.port.read(1) == b"?":
                asked += 1
                time.sleep(0.2)
                self.port.write(b"#%d" % asked)


EXCHANGE = ("OPEN\nTIME_OUT(3)\nSEND_ENQ\nRECE_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\")\n"
            "SENDS(\"%s\")\nRECEZ(4)\nEND\n")


class RecordAndReplay(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def pelnor(self, *args):
        return subprocess.run([PELNOR, "--run", *args, "--limit", "20"], cwd=self.dir,
                              capture_output=True, timeout=30)

    def record_against_the_responder(self, seq, far_end=Responder):
        a, b = os.path.join(self.dir, "ptyA"), os.path.join(self.dir, "ptyB")
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}",
                                  f"pty,raw,echo=0,link={b}"], stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(lambda: os.path.exists(a) and os.path.exists(b)))
            responder = far_end(b)
            responder.start()
            run = self.pelnor(seq, "--port", f"1={a}", "--record", "rec.journal",
                              "--save", "rec")
            responder.stop.set()
            responder.join()
        finally:
            socat.kill()
            socat.wait()
        self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
        return read_journal(os.path.join(self.dir, "rec.journal"))

    @staticmethod
    def pauses(events):
        """Seconds from the ENQ sent to the ACK, and from OK to GO."""
        tx = [e for e in events if e[1] == "TX"]
        rx = [e for e in events if e[1] == "RX"]
        ack = next(e for e in rx if e[2] == "06")
        ok = next(e for e in rx if e[2].startswith("4F 4B"))
        go = next(e for e in rx if e[2].endswith("47 4F"))
        return ack[0] - tx[0][0], go[0] - ok[0] if go is not ok else 0

    def test_a_replay_gives_the_same_receive_window_with_the_pauses(self):
        seq = write_seq(self.dir, "x.seq", EXCHANGE % "DATA")
        recorded = self.record_against_the_responder(seq)
        kinds = [e[1] for e in recorded]
        self.assertEqual(kinds[0], "OPEN")
        self.assertEqual(kinds[-1], "CLOSE")
        self.assertIn("NOTE line 3: SEND_ENQ", [f"{e[1]} {e[2]}" for e in recorded])
        # Right after the OPEN, the sequence recorded: its path and the hash of its bytes.
        digest = subprocess.run(["sha256sum", seq], capture_output=True, check=True)
        self.assertEqual(f"{recorded[1][1]} {recorded[1][2]}",
                         f"NOTE sequence: {os.path.abspath(seq)} "
                         f"sha256={digest.stdout.split()[0].decode()}")

        started = time.monotonic()
        run = self.pelnor(seq, "--port", "1=replay:rec.journal", "--record", "rep.journal",
                          "--save", "rep")
        took = time.monotonic() - started
        self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
        self.assertEqual(masked(os.path.join(self.dir, "rep.rcv")),
                         masked(os.path.join(self.dir, "rec.rcv")))
        self.assertEqual(masked(os.path.join(self.dir, "rep.log")),
                         masked(os.path.join(self.dir, "rec.log")))
        ack, go = self.pauses(read_journal(os.path.join(self.dir, "rep.journal")))
        want_ack, want_go = self.pauses(recorded)
        self.assertGreater(ack, 0.8 * want_ack)
        self.assertGreater(go, 0.8 * want_go)
        self.assertGreater(took, 0.9)

        fast = self.pelnor(seq, "--port", "1=replay:rec.journal?speed=10", "--save", "fast")
        self.assertEqual(fast.returncode, 0)
        self.assertEqual(masked(os.path.join(self.dir, "fast.rcv")),
                         masked(os.path.join(self.dir, "rec.rcv")))

    def test_a_run_that_opens_its_port_again_replays_each_session_in_turn(self):
        # Closes and opens again at another rate: the far end answers "#1" in
        # the first session and "#2" in the second.
        text = ("OPEN\nTIME_OUT(3)\nSENDS(\"?\")\nRECEZ(2)\nCLOSE\nBAUD(19200)\n"
                "OPEN\nSENDS(\"?\")\nRECEZ(2)\nCLOSE\nEND\n")
        seq = write_seq(self.dir, "twice.seq", text)
        recorded = self.record_against_the_responder(seq, Counter)
        self.assertEqual([e[2].split()[:2] for e in recorded if e[1] == "OPEN"],
                         [["COM1", "9600"], ["COM1", "19200"]])
        self.assertEqual([e[2] for e in recorded if e[1] == "RX"][-1:], ["23 32"])

        # Each run of a series starts again at the first session.
        again = write_seq(self.dir, "again.seq", text)
        for series, saved in (((seq,), ["rep.rcv"]),
                              ((seq, again), ["rep-twice.rcv", "rep-again.rcv"])):
            with self.subTest(runs=len(series)):
                run = self.pelnor(*series, "--port", "1=replay:rec.journal?speed=2",
                                  "--save", "rep")
                self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
                self.assertNotIn("【リプレイ不一致】", run.stdout.decode())
                for name in saved:
                    self.assertEqual(masked(os.path.join(self.dir, name)),
                                     masked(os.path.join(self.dir, "rec.rcv")))

    def test_a_run_that_sends_something_else_shows_where_it_diverged(self):
        recorded = self.record_against_the_responder(
            write_seq(self.dir, "x.seq", EXCHANGE % "DATA"))
        data_line = next(e[3] for e in recorded if e[1] == "TX" and e[2] == "44 41 54 41")
        other = write_seq(self.dir, "y.seq", EXCHANGE % "DATB")
        run = self.pelnor(other, "--port", "1=replay:rec.journal")
        log = [line[4:] for line in run.stdout.decode().splitlines() if line.startswith("LOG ")]
        self.assertTrue(any(line.endswith("【通信中Ｉ／Ｏエラー】") for line in log), log)
        self.assertTrue(any(line.endswith(
            f"【リプレイ不一致】ジャーナル {data_line} 行目の 4 バイト目: 記録 41、送信 42")
            for line in log), log)
        self.assertTrue(any("【受信タイムアウト】" in line for line in log), log)

    def test_a_journal_that_does_not_read_is_named_with_its_line(self):
        with open(os.path.join(self.dir, "bad.journal"), "w") as f:
            f.write("\nnot an event\n")
        seq = write_seq(self.dir, "z.seq", "OPEN\nEND\n")
        for journal, reason in (("bad.journal", "bad.journal:2: "),
                                ("gone.journal", "gone.journal: ファイルまたはディレクトリがありません。")):
            with self.subTest(journal):
                run = self.pelnor(seq, "--port", f"1=replay:{journal}")
                log = [line[4:] for line in run.stdout.decode().splitlines()
                       if line.startswith("LOG ")]
                # The OPEN error as ever, then the reason on the next line.
                at = next(i for i, line in enumerate(log) if "【ポートＯＰＥＮ(OPEN)エラー[" in line)
                self.assertIn(f"【リプレイ】ジャーナルを読めません: {journal}", log[at + 1])
                self.assertIn(reason, log[at + 1])
                self.assertIn(f"pelnor --run: 【リプレイ】ジャーナルを読めません: {reason}",
                              run.stderr.decode())


class UnwritableJournal(unittest.TestCase):
    def test_a_journal_that_cannot_be_written_stops_the_run_clearly(self):
        with tempfile.TemporaryDirectory() as tmp:
            seq = write_seq(tmp, "send.seq",
                            "OPEN\n:A\nSENDS(\"X\")\nRECEZ(1)\nGOTO(\"A\")\n")
            report = os.path.join(tmp, "r.xml")
            journal = os.path.join(tmp, "j.journal")
            # A journal that fills up during the run (a file-size limit stands in
            # for a full disk) ends it with 4; one that cannot be opened is refused.
            cases = [(journal, 4, f"the journal {journal} could not be written"),
                     ("/dev/full", 2, "cannot write the journal /dev/full: is a character device"),
                     (os.path.join(tmp, "no", "j"), 2, "cannot write the journal")]
            def small_files():
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            for path, status, message in cases:
                with self.subTest(path=path):
                    run = subprocess.run([PELNOR, "--run", seq, "--port", "1=loop", "--record",
                                          path, "--limit", "20", "--junit", report], cwd=tmp,
                                         capture_output=True, timeout=30,
                                         preexec_fn=small_files if path == journal else None)
                    self.assertEqual(run.returncode, status)
                    self.assertIn(message, run.stderr.decode())
                    # The report names the journal as the cause too.
                    failure = ET.parse(report).getroot().find("testsuite/testcase/failure")
                    self.assertIn(message, failure.get("message"))


class Killed(unittest.TestCase):
    def test_a_run_killed_with_sigkill_keeps_its_journal_up_to_the_kill(self):
        with tempfile.TemporaryDirectory() as tmp:
            seq = write_seq(tmp, "busy.seq",
                            "OPEN\n:A\nSENDS(\"X\")\nRECEZ(1)\nGOTO(\"A\")\n")
            journal = os.path.join(tmp, "busy.journal")
            proc = subprocess.Popen([PELNOR, "--run", seq, "--port", "1=loop", "--record",
                                     journal], cwd=tmp, stdout=subprocess.PIPE)
            sends = 0
            while sends < 200:
                line = proc.stdout.readline()
                self.assertTrue(line)
                sends += line.startswith(b"SND ") and b"0x58(X)" in line
            proc.kill()
            proc.wait()
            proc.stdout.close()
            events = read_journal(journal, killed=True)  # every line before the kill whole
            self.assertEqual(events[0][1], "OPEN")
            tx = sum(1 for e in events if e[1] == "TX")
            # At most the events of the tick the kill came in are missing.
            self.assertGreaterEqual(tx, sends - 1)
            self.assertNotEqual(events[-1][1], "CLOSE")


if __name__ == "__main__":
    unittest.main()
