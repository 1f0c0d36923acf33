#!/usr/bin/python3
"""pelnor --self-test DEVICE: on the built-in loopback every check passes; on a
socat pty whose far end echoes (socat's PIPE) the data checks pass and the
lines and the break are not supported; a silent far end fails (exit 1); a
device that is not there cannot be opened (exit 4).
Usage: self_test.py PELNOR"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"


def self_test(device):
    run = subprocess.run([PELNOR, "--self-test", device], capture_output=True, timeout=120)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def rows(out):
    """check -> (result, detail) of the table."""
    table = {}
    for line in out.splitlines()[1:-1]:
        check, rest = line[:16].strip(), line[17:]
        table[check] = (rest[:14].strip(), rest[15:].strip())
    return table


class SelfTest(unittest.TestCase):
    def far_end(self, peer):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        link = os.path.join(tmp.name, "ttyPLUG")
        proc = subprocess.Popen(["socat", f"pty,rawer,link={link}", peer],
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        for _ in range(500):
            if os.path.islink(link):
                break
            time.sleep(0.01)
        return link

    def test_the_loopback_device_passes_every_check(self):
        status, out, err = self_test("loop")
        self.assertEqual(status, 0, out + err)
        table = rows(out)
        self.assertEqual({result for result, _ in table.values()}, {"ok"})
        for check in ("rate 110", "rate 256000", "rate 3000000", "frame 5N1", "frame 8S2",
                      "lines RTS->CTS", "lines DTR->DCD", "break", "round trip"):
            self.assertIn(check, table)
        self.assertRegex(table["round trip"][1], r"^p50 \d+ us, p99 \d+ us ")
        self.assertTrue(out.endswith("checks: 0 failed, 0 not supported\n"), out)

    def test_a_pty_with_an_echo_has_no_lines_and_no_break(self):
        status, out, err = self_test(self.far_end("PIPE"))
        self.assertEqual(status, 0, out + err)
        table = rows(out)
        for check in ("lines RTS->CTS", "lines DTR->DSR", "lines DTR->DCD", "break"):
            self.assertEqual(table[check][0], "not supported", check)
        for check in ("rate 9600", "rate 115200", "frame 8N1", "round trip"):
            self.assertEqual(table[check][0], "ok", check)

    def test_a_silent_far_end_fails_and_a_missing_device_cannot_open(self):
        status, out, _ = self_test(self.far_end("/dev/null"))
        self.assertEqual(status, 1, out)
        self.assertEqual(rows(out)["rate 9600"][0], "FAILED")
        status, out, err = self_test("/nonexistent/ttyUSB9")
        self.assertEqual(status, 4)
        self.assertIn("cannot open /nonexistent/ttyUSB9", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
