#!/usr/bin/python3
"""End-to-end runs of `pelnor --run` over network ports: the modem-line example
over rfc2217:// against pyserial's example server on loop:// (same data files
as on the built-in loopback), the block-exchange example through that server on
one end of a pty pair with the responder on the other (same data files as over
the pty pair), a block with its check byte over rfc2217:// and tcp://, a
dropped connection stopping the run, and a refused connection.
Usage: network_e2e.py PELNOR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import serial

sys.dont_write_bytecode = True  # nothing left behind in the e2e folder
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import responder  # noqa: E402
from run_example import read_data_file, start_pty_pair  # noqa: E402

PELNOR = None


class Peer:
    """A far end on a free loopback port, found from its own output."""

    def __init__(self, argv, marker):
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.port = None
        pattern = re.compile(re.escape(marker) + rb"(\d+)")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            match = pattern.search(line)
            if match:
                self.port = int(match.group(1))
                break
        if self.port is None:
            self.kill()
            raise RuntimeError("far end did not start")
        # Keep its output flowing so that it never blocks on a full pipe.
        self.drain = subprocess.Popen(["cat"], stdin=self.proc.stdout, stdout=subprocess.DEVNULL)

    def kill(self):
        self.proc.kill()
        self.proc.wait()
        if hasattr(self, "drain"):
            self.drain.wait()
        self.proc.stdout.close()


def rfc2217_server(serial_url="loop://"):
    return Peer(["/usr/bin/python3", os.path.join(HERE, "rfc2217_loopback_server.py"),
                 serial_url], b"PORT ")


def echo_server():
    return Peer(["socat", "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr", "PIPE"],
                b"listening on AF=2 127.0.0.1:")


class NetworkRuns(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pelnor-net-")
        self.peer = None

    def tearDown(self):
        if self.peer:
            self.peer.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, sequence, device, wait=True):
        shutil.copy(sequence, self.tmp)
        argv = [PELNOR, "--run", os.path.basename(sequence), "--port", f"1={device}",
                "--save", os.path.join(self.tmp, "out"), "--limit", "30"]
        proc = subprocess.Popen(argv, cwd=self.tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not wait:
            return proc
        out, err = proc.communicate(timeout=60)
        return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def log(self):
        return read_data_file(os.path.join(self.tmp, "out.log"))

    def expect_example_files(self, example):
        for ext in ("snd", "rcv", "log"):
            want_path = os.path.join(ROOT, "tests", "e2e", "expected", f"{example}.{ext}.txt")
            with open(want_path, encoding="utf-8") as f:
                want = f.read().split("\n")
            self.assertEqual(read_data_file(os.path.join(self.tmp, f"out.{ext}")), want, ext)

    def test_block_exchange_example_through_a_server_on_a_serial_line(self):
        # The server serves one end of a pty pair, the responder answers on the
        # other; the run reads as over the pty pair itself.
        socat, near, far = start_pty_pair(self.tmp)
        stop = threading.Event()
        line = serial.Serial(far, 9600, timeout=0.05)
        thread = threading.Thread(target=responder.serve, args=(line, False, True, stop),
                                  daemon=True)
        thread.start()
        try:
            self.peer = rfc2217_server(near)
            code, out, err = self.start(os.path.join(ROOT, "examples", "block_exchange.seq"),
                                        f"rfc2217://127.0.0.1:{self.peer.port}")
            self.assertEqual(code, 0, out + err)
            self.expect_example_files("block_exchange")
        finally:
            stop.set()
            thread.join(1)
            line.close()
            socat.terminate()
            socat.wait()

    def test_modem_line_example_reads_as_on_the_loopback_plug(self):
        self.peer = rfc2217_server()
        code, out, err = self.start(os.path.join(ROOT, "examples", "modem_lines.seq"),
                                    f"rfc2217://127.0.0.1:{self.peer.port}")
        self.assertEqual(code, 0, out + err)
        self.expect_example_files("modem_lines")

    def test_block_check_byte_over_both_devices(self):
        for scheme, start in (("rfc2217", rfc2217_server), ("tcp", echo_server)):
            with self.subTest(scheme=scheme):
                self.peer = start()
                code, out, err = self.start(os.path.join(HERE, "sequences", "bcc_block.seq"),
                                            f"{scheme}://127.0.0.1:{self.peer.port}")
                self.assertEqual(code, 0, out + err)
                log = "\n".join(self.log())
                self.assertIn("BCC OK", log)
                self.assertNotIn("BCC NG", log)
                self.peer.kill()
                self.peer = None

    def test_dropped_connection_stops_the_run_with_the_port_message(self):
        self.peer = rfc2217_server()
        proc = self.start(os.path.join(HERE, "sequences", "wait_for_drop.seq"),
                          f"rfc2217://127.0.0.1:{self.peer.port}", wait=False)
        deadline = time.monotonic() + 10
        opened = b""
        while b"OPENED" not in opened and time.monotonic() < deadline:
            opened += proc.stdout.readline()
        self.assertIn(b"OPENED", opened)
        self.peer.kill()
        self.peer = None
        out, err = proc.communicate(timeout=20)
        # Only the port failure ends the endless receive loop (exit 4, not the
        # limit's 3); a receive may report the dropped line first.
        self.assertEqual(proc.returncode, 4, err.decode("utf-8", "replace"))
        self.assertEqual(err.decode("utf-8").count("通信ポートでエラーです。"), 1)

    def test_refused_connection_is_error_1225(self):
        code, out, err = self.start(os.path.join(HERE, "sequences", "open_refused.seq"),
                                    "tcp://127.0.0.1:1")
        # The sequence goes on to its end, but a port that cannot be opened
        # is the run's failure.
        self.assertEqual(code, 4, out + err)
        log = "\n".join(self.log())
        self.assertIn("[1225]", log)
        self.assertIn("NOT OPENED", log)


if __name__ == "__main__":
    PELNOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
