#!/usr/bin/python3
"""Stops of `pelnor --run` over network ports never wait on the far end:
against a far end that accepts and never reads, a listener whose backlog is
full (the OPEN hangs in connect), and an RFC 2217 server that accepts and never
answers (the OPEN hangs in the negotiation), --limit and the stopping signals
end the run about as soon as the same run on the built-in loopback port. Each
run's time is compared with that loopback run's, measured here, so a slow
machine does not fail the test; the bound is half a second, where a close used
to wait a whole second for the far end and a blocked OPEN three.
Usage: network_stops.py PELNOR"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PELNOR = None
SLACK = 0.5  # seconds over the loopback run's time

# Sends without end: once the far end stops reading, the sends wait on the line.
FLOOD = "OPEN\n%開いた\n:A\nSENDS(\"" + "X" * 200 + "\")\nGOTO(\"A\")\n"


class SilentServer:
    """Accepts every connection and never reads from it nor writes to it."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for c in self.held:
            c.close()


class FullBacklog:
    """A listener that never accepts, its backlog filled: a new connect hangs."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(0)
        self.port = self.sock.getsockname()[1]
        self.clients = []
        for _ in range(8):
            c = socket.socket()
            c.settimeout(0.3)
            try:
                c.connect(("127.0.0.1", self.port))
                self.clients.append(c)
            except (socket.timeout, OSError):
                c.close()
                break

    def close(self):
        for c in self.clients:
            c.close()
        self.sock.close()


class NetworkStops(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.seq = os.path.join(self.tmp.name, "flood.seq")
        with open(self.seq, "wb") as f:
            f.write(FLOOD.replace("\n", "\r\n").encode("cp932"))
        self.reference = {}

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, device, *options):
        return subprocess.Popen([PELNOR, "--run", self.seq, "--port", f"1={device}", *options],
                                cwd=self.tmp.name, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)

    def timed(self, device, limit=None, sig=None, after=0.5):
        """Runs to its stop: (exit status, seconds from start to exit)."""
        options = ["--limit", str(limit)] if limit else ["--limit", "30"]
        started = time.monotonic()
        proc = self.start(device, *options)
        if sig:
            time.sleep(after)
            proc.send_signal(sig)
        proc.communicate(timeout=30)
        return proc.returncode, time.monotonic() - started

    def loopback_time(self, limit=None, sig=None):
        key = (limit, sig)
        if key not in self.reference:
            status, seconds = self.timed("loop", limit, sig)
            self.assertEqual(status, 3 if limit else 128 + sig)
            self.reference[key] = seconds
        return self.reference[key]

    def check_stops(self, device, note):
        for limit, sig in ((1, None), (None, signal.SIGTERM), (None, signal.SIGINT),
                           (None, signal.SIGHUP)):
            with self.subTest(far_end=note, limit=limit, sig=sig):
                status, seconds = self.timed(device, limit, sig)
                self.assertEqual(status, 3 if limit else 128 + sig)
                reference = self.loopback_time(limit, sig)
                print(f"{note} limit={limit} sig={sig}: {seconds:.3f} s, loopback "
                      f"{reference:.3f} s", file=sys.stderr)
                self.assertLess(seconds, reference + SLACK)

    def test_a_far_end_that_never_reads(self):
        server = SilentServer()
        try:
            self.check_stops(f"tcp://127.0.0.1:{server.port}", "tcp, never reads")
        finally:
            server.close()

    def test_an_open_that_hangs_in_connect(self):
        backlog = FullBacklog()
        try:
            for scheme in ("tcp", "rfc2217"):
                self.check_stops(f"{scheme}://127.0.0.1:{backlog.port}", f"{scheme}, full backlog")
        finally:
            backlog.close()

    def test_an_rfc2217_server_that_never_answers(self):
        server = SilentServer()
        try:
            self.check_stops(f"rfc2217://127.0.0.1:{server.port}", "rfc2217, silent")
        finally:
            server.close()


if __name__ == "__main__":
    PELNOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
