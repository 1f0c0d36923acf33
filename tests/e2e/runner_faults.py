#!/usr/bin/python3
"""The headless runner against faults from outside: writes the far end holds
off, far ends that die, full disks, odd profiles, and what a run leaves behind
on the port and on the runner's pipes."""
import fcntl
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_example import start_pty_pair  # noqa: E402

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
PYTHON = "/usr/bin/python3"
TIOCGEXCL = 0x80045440


def write_seq(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("cp932"))
    return path


class Runner(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.dir)
        self.pairs = []
        self.mounts = []

    def tearDown(self):
        for proc in self.pairs:
            proc.kill()
            proc.wait()
        for mnt in self.mounts:
            subprocess.run(["umount", mnt], capture_output=True)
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


# Sequences whose write the far end holds off: nobody reads the pty pair's far
# end, so once the pty and socat buffers are full the line takes nothing more.
HELD_WRITES = [
    ("file", "BAUD(110)\nOPEN\n%送信\nSENDF(\"big.bin\", 1, 256000)\nEND\n"),
    ("speed_loop", "OPEN\nSPEED_ON\n%送信\n:A\nSENDS(\"" + "x" * 200 + "\")\nGOTO(\"A\")\n"),
    ("speed_file", "OPEN\nSPEED_ON\n%送信\nSENDF(\"big.bin\", 1, 256000)\nEND\n"),
    ("tick_loop", "BAUD(110)\nOPEN\n%送信\n:A\nSENDS(\"" + "y" * 200 + "\")\nGOTO(\"A\")\n"),
]


class HeldWrites(Runner):
    """A held write leaves the program free: --limit and signals end the run at once."""

    def start_held(self, name, text, *extra):
        a, _ = self.pty_pair()
        with open(os.path.join(self.dir, "big.bin"), "wb") as f:
            f.write(bytes(range(256)) * 1000)
        seq = write_seq(self.dir, name + ".seq", text)
        return self.start_pelnor(seq, "--port", f"1={a}", *extra)

    def test_limit_ends_a_run_held_in_a_write(self):
        for name, text in HELD_WRITES:
            with self.subTest(name):
                started = time.monotonic()
                proc = self.start_held(name, text, "--limit", "1", "--save", "out")
                proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 3)
                self.assertLess(time.monotonic() - started, 5.0)
                with open(os.path.join(self.dir, "out.log"), "rb") as f:
                    self.assertIn("送信".encode("cp932"), f.read())

    def test_signals_end_a_run_held_in_a_write(self):
        for name, text in HELD_WRITES:
            for sig in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(name, signal=sig.name):
                    proc = self.start_held(name, text)
                    proc.stdout.readline()  # the run has started
                    time.sleep(1.0)  # the write is held by now
                    started = time.monotonic()
                    proc.send_signal(sig)
                    proc.communicate(timeout=30)
                    self.assertNotEqual(proc.returncode, 0)
                    self.assertLess(time.monotonic() - started, 2.0)

    def test_second_interrupt_still_saves_the_files(self):
        proc = self.start_held("file", HELD_WRITES[0][1], "--save", "out")
        proc.stdout.readline()  # the run has started
        time.sleep(1.0)  # the write is held by now
        proc.send_signal(signal.SIGINT)
        time.sleep(0.05)
        proc.send_signal(signal.SIGINT)
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 130)
        with open(os.path.join(self.dir, "out.log"), "rb") as f:
            self.assertTrue(f.read().endswith("送信\r\n\x1a".encode("cp932")))


# The far end dies while the run sends, receives, or waits before END: the
# sequence marks the phase with a log line; the pty pair is killed a little later.
FAULT_PHASES = {
    "send": ("BAUD(110)\nOPEN\n%phase\nSENDF(\"big.bin\", 1, 256000)\nEND\n", 0.4),
    "speed_send": ("OPEN\nSPEED_ON\n%phase\nSENDF(\"big.bin\", 1, 256000)\nEND\n", 0.4),
    "receive": ("OPEN\nTIME_OUT(30)\n%phase\nRECES(\"never\")\nEND\n", 0.4),
    "before_end": ("OPEN\nSENDS(\"hello\")\n%phase\nSLEEP(1)\nEND\n", 0.7),
}


def fault_run(directory, phase, delay):
    """One run whose far end is killed `delay` seconds into the phase; its exit status."""
    text, _ = FAULT_PHASES[phase]
    pair, a, _ = start_pty_pair(directory)
    try:
        big = os.path.join(directory, "big.bin")
        if not os.path.exists(big):
            with open(big, "wb") as f:
                f.write(bytes(range(256)) * 1000)
        seq = write_seq(directory, phase + ".seq", text)
        proc = subprocess.Popen([PELNOR, "--run", seq, "--port", f"1={a}"], cwd=directory,
                                env=dict(os.environ, XDG_CONFIG_HOME=directory),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for line in proc.stdout:
            if line.startswith(b"LOG ") and line.rstrip().endswith(b"phase"):
                break
        time.sleep(delay)
        pair.kill()
        pair.wait()
        proc.stdout.read()
        proc.stdout.close()
        return proc.wait(timeout=30)
    finally:
        pair.kill()
        pair.wait()


# A far end that reads in small pieces with pauses, so that the line keeps
# filling up: it writes what it got to a file once it has all of it.
SLOW_READER = """
import serial, sys, time
port = serial.Serial(sys.argv[1], timeout=5)
want, got = int(sys.argv[2]), bytearray()
while len(got) < want:
    piece = port.read(min(3000, want - len(got)))
    if not piece:
        break
    got += piece
    time.sleep(0.002)
open(sys.argv[3], "wb").write(got)
"""


class SlowFarEnd(Runner):
    """A file sent to a far end slower than the run arrives whole, in both modes."""

    def test_a_slow_far_end_gets_every_byte_of_a_file(self):
        data = bytes(random.Random(7).randrange(256) for _ in range(300000))
        with open(os.path.join(self.dir, "data.bin"), "wb") as f:
            f.write(data)
        for mode in ("SPEED_ON", "SPEED_OFF"):
            with self.subTest(mode):
                a, b = self.pty_pair()
                got = os.path.join(self.dir, "got.bin")
                reader = subprocess.Popen([PYTHON, "-c", SLOW_READER, b, str(len(data)), got])
                time.sleep(0.3)  # the reader has its end open
                seq = write_seq(self.dir, "slow.seq", "OPEN\n" + mode +
                                "\nSENDF(\"data.bin\", 1, 300000)\nEND\n")
                run = self.run_pelnor(seq, "--port", f"1={a}", timeout=60)
                reader.wait(timeout=30)
                self.assertEqual(run.returncode, 0, run.stderr.decode("utf-8", "replace"))
                with open(got, "rb") as f:
                    self.assertEqual(f.read(), data)
                out = run.stdout.decode("utf-8")
                self.assertIn("【送信終了】 300000 バイト送信", out)


class FarEndDies(Runner):
    """A far end that dies at any point before END ends the run with status 4."""

    def test_far_end_killed_in_every_phase(self):
        rng = random.Random(13)
        for phase, (_, longest) in FAULT_PHASES.items():
            for run in range(6):
                delay = 0.0 if run == 0 else rng.uniform(0.0, longest)
                with self.subTest(phase, delay=delay):
                    self.assertEqual(fault_run(self.dir, phase, delay), 4)


class SmallDisk(Runner):
    """A tmpfs of a few KB (mounted when the test runs as root) stands for a full disk."""

    def mount_small_disk(self, size="32k"):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        mnt = os.path.join(self.dir, "mnt")
        os.mkdir(mnt)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mnt],
                          capture_output=True).returncode != 0:
            self.skipTest("tmpfs cannot be mounted here")
        self.mounts.append(mnt)
        return mnt

    @staticmethod
    def fill(mnt):
        with open(os.path.join(mnt, "filler"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 512)
            except OSError:
                pass

    def test_statement_file_errors_on_a_full_device(self):
        cases = [
            ("receive_copy", "RECEZF(2, \"/dev/full\")\n", "【受信データファイルエラー】"),
            ("rbuff_file", "RECEZ(2)\nRBUFF_FILE(\"/dev/full\")\n", "受信バッファクリア(RBUFF_FILE)エラー"),
            ("sbuff_file", "SBUFF_FILE(\"/dev/full\")\n", "受信バッファクリア(SBUFF_FILE)エラー"),
        ]
        for name, statements, error in cases:
            with self.subTest(name):
                seq = write_seq(self.dir, name + ".seq", "OPEN\nSENDS(\"AB\")\n" + statements + "END\n")
                run = self.run_pelnor(seq, "--port", "1=loop")
                self.assertEqual(run.returncode, 0)
                logs = [l for l in run.stdout.decode("utf-8").splitlines() if l.startswith("LOG ")]
                self.assertEqual(len(logs), 1, logs)
                self.assertTrue(logs[0].endswith(error), logs)

    def test_receive_copy_cut_short_by_a_full_disk_is_told(self):
        mnt = self.mount_small_disk("16k")
        with open(os.path.join(self.dir, "data.bin"), "wb") as f:
            f.write(bytes(range(256)) * 160)
        copy = os.path.join(mnt, "copy.bin")
        seq = write_seq(self.dir, "copy.seq", "OPEN\nSENDF(\"data.bin\", 1, 40960)\n"
                        f"RECEZF(40960, \"{copy}\")\nEND\n")
        run = self.run_pelnor(seq, "--port", "1=loop")
        self.assertLess(os.path.getsize(copy), 40960)
        self.assertTrue("【受信データファイルエラー】" in run.stdout.decode("utf-8"), "nothing told")

    def test_save_on_a_full_disk_keeps_the_earlier_files(self):
        mnt = self.mount_small_disk("32k")
        prefix = os.path.join(mnt, "out")
        first = write_seq(self.dir, "first.seq", "%一回目\nEND\n")
        self.assertEqual(self.run_pelnor(first, "--save", prefix).returncode, 0)
        earlier = {}
        for ext in ("snd", "rcv", "log"):
            with open(f"{prefix}.{ext}", "rb") as f:
                earlier[ext] = f.read()
        self.fill(mnt)
        many = write_seq(self.dir, "many.seq", "LOOP(300)\n%二回目の長いログの行です\nLOOP_END\nEND\n")
        run = self.run_pelnor(many, "--save", prefix)
        self.assertNotEqual(run.returncode, 0, "a failed save reported as success")
        self.assertIn(b"cannot write", run.stderr)
        for ext, data in earlier.items():
            with open(f"{prefix}.{ext}", "rb") as f:
                self.assertEqual(f.read(), data, ext)
        self.assertEqual(sorted(os.listdir(mnt)), ["filler", "out.log", "out.rcv", "out.snd"])


class SavedFiles(Runner):
    def test_save_follows_a_link_only_to_a_file_of_ones_own(self):
        if os.geteuid() != 0:
            self.skipTest("a file of another owner needs root")
        theirs = os.path.join(self.dir, "theirs.txt")
        mine = os.path.join(self.dir, "mine.log")
        for path in (theirs, mine):
            with open(path, "wb") as f:
                f.write(b"keep")
        os.chown(theirs, 65534, 65534)
        os.symlink(theirs, os.path.join(self.dir, "a.log"))
        os.symlink(mine, os.path.join(self.dir, "b.log"))
        seq = write_seq(self.dir, "s.seq", "%保存\nEND\n")
        run = self.run_pelnor(seq, "--save", "a")
        self.assertNotEqual(run.returncode, 0)
        with open(theirs, "rb") as f:
            self.assertEqual(f.read(), b"keep")
        self.assertEqual(self.run_pelnor(seq, "--save", "b").returncode, 0)
        self.assertTrue(os.path.islink(os.path.join(self.dir, "b.log")))
        with open(mine, "rb") as f:
            self.assertTrue(f.read().endswith("保存\r\n\x1a".encode("cp932")))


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

    def test_profile_that_is_no_plain_file_is_passed_over(self):
        fifo = os.path.join(self.dir, "fifo.ini")
        os.mkfifo(fifo)
        zero = os.path.join(self.dir, "zero.ini")
        os.symlink("/dev/zero", zero)
        seq = write_seq(self.dir, "end.seq", "%終わり\nEND\n")
        for path, why in ((fifo, "is not a regular file"), (zero, "is not a regular file")):
            with self.subTest(path):
                run = self.run_pelnor(seq, env=dict(self.env, PELNOR_PROFILE=path), timeout=20)
                self.assertEqual(run.returncode, 0)
                self.assertIn(f"profile {path} {why}", run.stderr.decode("utf-8"))
                self.assertTrue(run.stdout.decode("utf-8").rstrip().endswith("終わり"))

    def test_started_program_holds_no_pipe_of_the_runner(self):
        seq = write_seq(self.dir, "exec.seq", "EXEC(\"sleep 6\")\nEND\n")
        started = time.monotonic()
        proc = self.start_pelnor(seq)
        proc.communicate(timeout=30)  # reads both pipes to their end
        self.assertEqual(proc.returncode, 0)
        self.assertLess(time.monotonic() - started, 4.0, "the pipes stayed open for EXEC's program")


def fault_loop(runs):
    """The fault loop as a measurement: `runner_faults.py PELNOR --loop N`."""
    rng = random.Random()
    statuses = {}
    with tempfile.TemporaryDirectory() as directory:
        for i in range(runs):
            phase = list(FAULT_PHASES)[i % len(FAULT_PHASES)]
            status = fault_run(directory, phase, rng.uniform(0.0, FAULT_PHASES[phase][1]))
            statuses.setdefault((phase, status), 0)
            statuses[(phase, status)] += 1
    for (phase, status), count in sorted(statuses.items()):
        print(f"{phase:12} exit {status:3}: {count}")
    return 0 if all(status == 4 for _, status in statuses) else 1


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--loop":
        sys.exit(fault_loop(int(sys.argv[2])))
    unittest.main()
