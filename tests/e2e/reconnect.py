#!/usr/bin/python3
"""pelnor --run --reconnect against a socat pty pair that goes away and comes
back: the far end's pty closed and made again (a link socat keeps), a
by-id style link in a test folder that vanishes and then names another pty,
and a usb: identity in a made-up /sys and /dev tree (PELNOR_DEVICE_ROOT)
whose adapter comes back as another ttyUSB, its latency timer set at each
open and put back.
The run sees one I/O line error, goes on, and loses and repeats nothing; past
the limit, or without the option, the port fails with exit 4."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import serial

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
EVENT = re.compile(r"^\S+ (TX|RX|OPEN|CLOSE|LINES|ERROR|NOTE)(?: (.*))?$")

# Three exchanges: a byte from the far end, "K" back; a line error is noted.
SEQUENCE = """OPEN
INT_COMMERR("CE")
TIME_OUT(20)
LOOP(3)
RECEZ(1)
SENDS("K")
LOOP_END
END
:CE
%line error seen
RET
"""


def wait_for(pred, limit=10.0):
    end = time.monotonic() + limit
    while not pred():
        if time.monotonic() > end:
            return False
        time.sleep(0.01)
    return True


def journal(path):
    events = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = EVENT.match(line.rstrip("\n"))
            assert m, line
            events.append((m.group(1), m.group(2) or ""))
    return events


class Line:
    """A socat pty pair: `port` is Pelnor's end (a link socat makes), `peer` the far end's."""

    def __init__(self, directory, name="PORT"):
        self.port = os.path.join(directory, "tty" + name)
        self.peer = os.path.join(directory, "tty" + name + "-PEER")
        self.proc = None

    def plug(self):
        self.proc = subprocess.Popen(
            ["socat", f"pty,rawer,link={self.port}", f"pty,rawer,link={self.peer}"],
            stderr=subprocess.DEVNULL)
        assert wait_for(lambda: os.path.islink(self.port) and os.path.islink(self.peer))

    def unplug(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=5)
        wait_for(lambda: not os.path.lexists(self.port))

    def exchange(self, byte):
        """Sends byte from the far end and waits for the answer."""
        with serial.Serial(self.peer, 9600, timeout=10) as far:
            far.write(byte)
            return far.read(1)


class Reconnect(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.seq = os.path.join(self.dir, "r.seq")
        with open(self.seq, "wb") as f:
            f.write(SEQUENCE.replace("\n", "\r\n").encode("cp932"))
        self.line = Line(self.dir)
        self.line.plug()

    def tearDown(self):
        if self.line.proc and self.line.proc.poll() is None:
            self.line.unplug()
        self.tmp.cleanup()

    def start(self, device, *options, env=None):
        self.journal = os.path.join(self.dir, "run.journal")
        if os.path.exists(self.journal):
            os.unlink(self.journal)
        run = subprocess.Popen([PELNOR, "--run", self.seq, "--port", f"1={device}",
                                "--record", self.journal, "--limit", "30", *options],
                               cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env)
        # The open empties the queues: the far end speaks once it is done.
        self.assertTrue(wait_for(lambda: os.path.exists(self.journal) and
                                 any(k == "OPEN" for k, _ in journal(self.journal))))
        self.addCleanup(lambda: run.poll() is None and (run.kill(), run.communicate()))
        return run

    def wait_until_back(self):
        """The reopen empties the queues too: the far end speaks again after it."""
        self.assertTrue(wait_for(lambda: any(
            k == "NOTE" and d.startswith("port back") for k, d in journal(self.journal))))

    def assert_went_on(self, run, first_away):
        out, err = run.communicate(timeout=30)
        text = out.decode() + err.decode(errors="replace")
        self.assertEqual(run.returncode, 0, text)
        self.assertIn("【通信中Ｉ／Ｏエラー】", text)
        self.assertIn("line error seen", text)
        self.assertIn("【通信ポート切断】", text)
        self.assertIn("【通信ポート再接続】", text)
        events = journal(self.journal)
        notes = [data for kind, data in events if kind == "NOTE"]
        lost = [n for n in notes if n.startswith("port lost: ")]
        back = [n for n in notes if n.startswith("port back after ")]
        self.assertEqual(len(lost), 1, notes)
        self.assertEqual(len(back), 1, notes)
        away_ms = int(back[0].split()[3])
        self.assertGreaterEqual(away_ms, first_away * 1000 - 50)
        # Every byte once, every answer once, in the order of the exchanges.
        data = [(kind, data) for kind, data in events if kind in ("TX", "RX")]
        self.assertEqual(data, [("RX", "31"), ("TX", "4B"), ("RX", "32"), ("TX", "4B"),
                                ("RX", "33"), ("TX", "4B")])
        kinds = [kind for kind, _ in events]
        self.assertEqual(kinds.count("OPEN"), 1)
        self.assertEqual(kinds.count("CLOSE"), 1)
        self.assertEqual(events[-1][0], "CLOSE")

    def test_the_far_end_goes_away_for_half_a_second_and_comes_back(self):
        run = self.start(self.line.port, "--reconnect", "5")
        self.assertEqual(self.line.exchange(b"1"), b"K")
        self.line.unplug()
        time.sleep(0.5)
        self.line.plug()
        self.wait_until_back()
        self.assertEqual(self.line.exchange(b"2"), b"K")
        self.assertEqual(self.line.exchange(b"3"), b"K")
        self.assert_went_on(run, 0.5)

    def test_a_by_id_link_vanishes_and_names_another_pty_when_it_is_back(self):
        by_id = os.path.join(self.dir, "serial", "by-id")
        os.makedirs(by_id)
        link = os.path.join(by_id, "usb-FTDI_FT232R_USB_UART_A1-if00-port0")
        os.symlink(os.readlink(self.line.port), link)
        run = self.start(link, "--reconnect", "5")
        self.assertEqual(self.line.exchange(b"1"), b"K")
        first = os.readlink(link)
        os.unlink(link)
        self.line.unplug()
        # Another pty holds the old number meanwhile, so the adapter comes
        # back under another one, as a replugged adapter may.
        holder = Line(self.dir, "HOLD")
        holder.plug()
        self.line.plug()
        time.sleep(0.5)
        os.symlink(os.readlink(self.line.port), link)
        self.assertNotEqual(os.readlink(link), first)
        self.wait_until_back()
        self.assertEqual(self.line.exchange(b"2"), b"K")
        self.assertEqual(self.line.exchange(b"3"), b"K")
        holder.unplug()
        self.assert_went_on(run, 0.5)

    def plug_adapter(self, root, tty):
        """An FTDI adapter (0403:6001, serial A1) at /dev/TTY of the tree,
        standing for the socat pty; its latency timer at 16 ms."""
        node = os.path.join(root, "sys/devices/usb1/1-2/1-2:1.0", tty)
        os.makedirs(node, exist_ok=True)
        usb = os.path.dirname(node)
        for name, value in (("idVendor", "0403"), ("idProduct", "6001"), ("serial", "A1")):
            with open(os.path.join(os.path.dirname(usb), name), "w") as f:
                f.write(value + "\n")
        with open(os.path.join(node, "latency_timer"), "w") as f:
            f.write("16\n")
        os.makedirs(os.path.join(root, "sys/class/tty", tty))
        os.symlink(node, os.path.join(root, "sys/class/tty", tty, "device"))
        os.makedirs(os.path.join(root, "dev"), exist_ok=True)
        os.symlink(os.readlink(self.line.port), os.path.join(root, "dev", tty))
        return os.path.join(node, "latency_timer")

    def unplug_adapter(self, root, tty):
        shutil.rmtree(os.path.join(root, "sys/class/tty", tty))
        os.unlink(os.path.join(root, "dev", tty))
        self.line.unplug()

    def test_a_usb_adapter_comes_back_as_another_tty_with_its_timer_set_again(self):
        root = os.path.join(self.dir, "root")
        first = self.plug_adapter(root, "ttyUSB0")
        env = dict(os.environ, PELNOR_DEVICE_ROOT=root)
        run = self.start("usb:0403:6001:A1", "--reconnect", "5", env=env)
        with open(first) as f:
            self.assertEqual(f.read().strip(), "1")  # set at the open
        self.assertEqual(self.line.exchange(b"1"), b"K")
        self.unplug_adapter(root, "ttyUSB0")
        time.sleep(0.5)
        self.line.plug()
        second = self.plug_adapter(root, "ttyUSB1")
        self.wait_until_back()
        with open(second) as f:
            self.assertEqual(f.read().strip(), "1")
        self.assertEqual(self.line.exchange(b"2"), b"K")
        self.assertEqual(self.line.exchange(b"3"), b"K")
        self.assert_went_on(run, 0.5)
        with open(second) as f:
            self.assertEqual(f.read().strip(), "16")  # put back at the close
        events = journal(self.journal)
        self.assertIn("latency=1ms", events[0][1])
        back = [d for k, d in events if k == "NOTE" and d.startswith("port back")]
        self.assertTrue(back[0].endswith(": latency=1ms"), back)

    def test_the_timer_is_put_back_when_a_signal_stops_the_run(self):
        root = os.path.join(self.dir, "root")
        timer = self.plug_adapter(root, "ttyUSB0")
        env = dict(os.environ, PELNOR_DEVICE_ROOT=root)
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig):
                run = self.start("usb:0403:6001:A1", env=env)
                with open(timer) as f:
                    self.assertEqual(f.read().strip(), "1")
                run.send_signal(sig)
                run.communicate(timeout=10)
                self.assertEqual(run.returncode, 128 + sig)
                with open(timer) as f:
                    self.assertEqual(f.read().strip(), "16")

    def test_past_the_limit_or_without_the_option_the_port_fails(self):
        for options, note in ((["--reconnect", "0.5"], True), ([], False)):
            with self.subTest(options=options):
                if self.line.proc.poll() is not None:
                    self.line.plug()
                run = self.start(self.line.port, *options)
                self.assertEqual(self.line.exchange(b"1"), b"K")
                self.line.unplug()
                started = time.monotonic()
                out, err = run.communicate(timeout=30)
                self.assertEqual(run.returncode, 4, out + err)
                notes = [d for k, d in journal(self.journal) if k == "NOTE"]
                if note:
                    self.assertGreaterEqual(time.monotonic() - started, 0.45)
                    self.assertIn("port not back after 500 ms", notes)
                else:
                    self.assertFalse([n for n in notes if n.startswith("port ")], notes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
