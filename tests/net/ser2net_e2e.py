#!/usr/bin/python3
"""pelnor --run over rfc2217:// to ser2net in front of a socat pty pair, with
a pyserial program on the pair's other end: ser2net's modem-state
notification is the journal's LINES event, data passes both ways, and a line
error ser2net could report reaches no further than the pty allows (a pty has
neither parity errors nor breaks: those notifications are tested against the
scripted server of the unit tests).
Usage: ser2net_e2e.py PELNOR"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import serial

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
SER2NET = shutil.which("ser2net") or "/usr/sbin/ser2net"

SEQUENCE = """CTS_FLOW(0)
DSR_FLOW(0)
DSR_CTRL(0)
OPEN
SENDS("PING")
TIME_OUT(5)
RECEZ(4)
END
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(pred, limit=10.0):
    end = time.monotonic() + limit
    while not pred():
        if time.monotonic() > end:
            return False
        time.sleep(0.02)
    return True


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


class Ser2net(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pelnor-ser2net-")
        self.server_end = os.path.join(self.dir, "ttyS2N")
        self.far_end = os.path.join(self.dir, "ttyFAR")
        self.socat = subprocess.Popen(["socat", f"pty,rawer,link={self.server_end}",
                                       f"pty,rawer,link={self.far_end}"],
                                      stderr=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: os.path.islink(self.far_end)))
        self.port = free_port()
        config = os.path.join(self.dir, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("connection: &pelnor\n"
                    f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{self.port}\n"
                    f"  connector: serialdev,{self.server_end},9600n81,local\n"
                    "  options:\n    kickolduser: true\n")
        self.ser2net = subprocess.Popen([SER2NET, "-n", "-c", config, "-P",
                                         os.path.join(self.dir, "ser2net.pid")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: listening(self.port)), "ser2net does not listen")

    def tearDown(self):
        for proc in (self.ser2net, self.socat):
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=5)
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_an_exchange_through_ser2net_with_its_modem_state(self):
        answered = []

        def far_program():
            with serial.Serial(self.far_end, 9600, timeout=10) as far:
                got = far.read(4)
                far.write(b"PONG" if got == b"PING" else b"????")
                answered.append(got)

        far = threading.Thread(target=far_program)
        far.start()
        time.sleep(0.2)  # the far end's program has its port open
        seq = os.path.join(self.dir, "ping.seq")
        with open(seq, "wb") as f:
            f.write(SEQUENCE.replace("\n", "\r\n").encode("cp932"))
        journal = os.path.join(self.dir, "run.journal")
        run = subprocess.run([PELNOR, "--run", seq, "--port", f"1=rfc2217://127.0.0.1:{self.port}",
                              "--record", journal, "--limit", "20"],
                             capture_output=True, timeout=30)
        far.join(timeout=10)
        out = run.stdout.decode() + run.stderr.decode(errors="replace")
        self.assertEqual(run.returncode, 0, out)
        self.assertEqual(answered, [b"PING"])
        with open(journal, encoding="utf-8") as f:
            events = [line.split(" ", 2)[1:] for line in f.read().splitlines()]
        # The NOTE after the OPEN names the sequence; the line events are the point here.
        events = [e for e in events if e[0] != "NOTE"]
        kinds = [e[0] for e in events]
        # The modem state ser2net notifies right after the settings (a pty has
        # no lines: all off) is where the far end's lines stand.
        self.assertEqual(kinds[:2], ["OPEN", "LINES"])
        self.assertEqual(events[1][1], "CTS=0 DSR=0 RI=0 DCD=0")
        self.assertIn(["TX", "50 49 4E 47"], events)
        self.assertIn(["RX", "50 4F 4E 47"], events)
        self.assertNotIn("ERROR", kinds)


if __name__ == "__main__":
    unittest.main(verbosity=2)
