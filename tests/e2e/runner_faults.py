#!/usr/bin/python3
"""The headless runner against faults from outside: writes the far end holds
off, far ends that die, full disks, odd profiles, and what a run leaves behind
on the port and on the runner's pipes."""
import fcntl
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
PYTHON = "/usr/bin/python3"
TIOCGEXCL = 0x80045440


def write_seq(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("cp932"))
    return path


def start_pty_pair(directory):
    """A socat pty pair: the runner opens the first end, a test peer the second."""
    a, b = os.path.join(directory, "ptyA"), os.path.join(directory, "ptyB")
    proc = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                            stderr=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(a) and os.path.exists(b):
            return proc, a, b
        time.sleep(0.01)
    proc.kill()
    raise RuntimeError("socat made no pty pair")


class Runner(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.dir)
        self.pairs = []

    def tearDown(self):
        for proc in self.pairs:
            proc.kill()
            proc.wait()
        self.tmp.cleanup()

    def pty_pair(self):
        proc, a, b = start_pty_pair(self.dir)
        self.pairs.append(proc)
        return a, b

    def run_pelnor(self, *args, timeout=30, env=None):
        return subprocess.run([PELNOR, "--run", *args], cwd=self.dir, capture_output=True,
                              timeout=timeout, env=env or self.env)

    def start_pelnor(self, *args, env=None):
        return subprocess.Popen([PELNOR, "--run", *args], cwd=self.dir, env=env or self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)


class WhatARunLeaves(Runner):
    def test_closed_port_keeps_no_exclusive_mode(self):
        a, _ = self.pty_pair()
        seq = write_seq(self.dir, "open.seq", "OPEN\nCLOSE\nOPEN\nEND\n")
        self.assertEqual(self.run_pelnor(seq, "--port", f"1={a}").returncode, 0)
        fd = os.open(a, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            excl = struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0" * 4))[0]
        finally:
            os.close(fd)
        self.assertEqual(excl, 0, "the pty is left in exclusive mode")

    def test_started_program_holds_no_pipe_of_the_runner(self):
        seq = write_seq(self.dir, "exec.seq", "EXEC(\"sleep 6\")\nEND\n")
        started = time.monotonic()
        proc = self.start_pelnor(seq)
        proc.communicate(timeout=30)  # reads both pipes to their end
        self.assertEqual(proc.returncode, 0)
        self.assertLess(time.monotonic() - started, 4.0, "the pipes stayed open for EXEC's program")


if __name__ == "__main__":
    unittest.main()
