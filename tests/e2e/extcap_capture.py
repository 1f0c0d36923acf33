#!/usr/bin/python3
"""pelnor-extcap as Wireshark uses it, through tshark with the program in a
personal extcap folder: tshark -D lists the sources; the interface queries
answer as the extcap interface wants; a capture filter is refused cleanly; a
recorded journal is captured as a file source; a live run (pelnor --run with
the responder behind a socat pair) streams its packets while it runs, and a
capture that tshark stops ends the run and leaves no temporary folder."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_example import start_pty_pair  # noqa: E402

TAP = """\
2027-01-03T12:00:00.000001Z COM1 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=pty:/tmp/app
2027-01-03T12:00:00.000002Z COM2 OPEN COM2 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=/dev/ttyUSB0
2027-01-03T12:00:00.100000Z COM1 RX 05
2027-01-03T12:00:00.100010Z COM2 TX 05
2027-01-03T12:00:00.200000Z COM2 RX 06
2027-01-03T12:00:00.200010Z COM1 TX 06
"""

# Sends, waits, sends again: the first packets must reach tshark during the wait.
SLOW = b"PORT(1)\r\nOPEN\r\nSENDX(\"0541\")\r\nSLEEP(3)\r\nSENDX(\"04\")\r\nCLOSE\r\nEND\r\n"
FOREVER = b"PORT(1)\r\nOPEN\r\n:A\r\nSEND_ENQ\r\nSLEEP(1)\r\nGOTO(\"A\")\r\nEND\r\n"


class Env:
    def __init__(self, extcap, tmp):
        self.extcap = extcap
        self.tmp = tmp
        self.home = os.path.join(tmp, "home")
        folder = os.path.join(self.home, ".config", "wireshark", "extcap")
        os.makedirs(folder)
        os.symlink(extcap, os.path.join(folder, "pelnor-extcap"))
        self.env = dict(os.environ, HOME=self.home, TMPDIR=os.path.join(tmp, "t"))
        os.makedirs(self.env["TMPDIR"])

    def tshark(self, *args, **kw):
        return subprocess.run(["tshark", *args], capture_output=True, text=True, env=self.env,
                              timeout=kw.pop("timeout", 60), **kw)

    def leftovers(self):
        return glob.glob(os.path.join(self.env["TMPDIR"], "pelnor-extcap-*"))


def check_queries(e):
    listed = e.tshark("-D").stdout
    for name in ("pelnor-tap", "pelnor-run", "pelnor-journal"):
        assert name in listed, listed
    ask = lambda *a: subprocess.run([e.extcap, *a], capture_output=True, text=True)  # noqa: E731
    r = ask("--extcap-interfaces", "--extcap-version=4.0")
    assert r.returncode == 0 and r.stdout.startswith("extcap {version="), r.stdout
    r = ask("--extcap-interface", "pelnor-tap", "--extcap-dlts")
    assert r.returncode == 0 and "{number=250}" in r.stdout, r.stdout
    r = ask("--extcap-interface", "pelnor-tap", "--extcap-config")
    assert "{call=--side-a}" in r.stdout and "{call=--side-b}" in r.stdout, r.stdout
    r = ask("--extcap-interface", "pelnor-journal", "--extcap-config")
    assert "{call=--journal}" in r.stdout and "{type=fileselect}" in r.stdout, r.stdout
    # Filters: an empty one is fine, any other refused with the reason, before any capture.
    r = ask("--extcap-interface", "pelnor-run", "--extcap-capture-filter", "")
    assert r.returncode == 0, r.stderr
    r = ask("--extcap-interface", "pelnor-run", "--extcap-capture-filter", "tcp port 80")
    assert r.returncode != 0 and "no capture filter" in r.stderr, r.stderr
    r = ask("--extcap-interface", "pelnor-run", "--capture", "--fifo", os.path.join(e.tmp, "f"),
            "--extcap-capture-filter", "tcp", "--port", "loop", "--sequence", "x.seq")
    assert r.returncode != 0 and "no capture filter" in r.stderr, r.stderr
    assert not os.path.exists(os.path.join(e.tmp, "f"))
    r = ask("--extcap-interface", "nope", "--extcap-dlts")
    assert r.returncode != 0 and "unknown interface" in r.stderr, r.stderr
    # A device that looks like an option is not passed on to pelnor.
    r = ask("--extcap-interface", "pelnor-tap", "--capture", "--fifo", os.path.join(e.tmp, "f"),
            "--side-a", "--limit", "--side-b", "loop")
    assert r.returncode != 0 and "must not begin with '-'" in r.stderr, r.stderr


def check_journal_source(e):
    journal = os.path.join(e.tmp, "tap.journal")
    with open(journal, "w") as f:
        f.write(TAP)
    r = e.tshark("-i", "pelnor-journal", "-o", f"extcap.pelnor_journal.journal:{journal}",
                 "-T", "fields", "-e", "frame.interface_name", "-e", "frame.interface_description",
                 "-e", "frame.time_epoch", "-e", "data")
    assert r.returncode == 0, r.stderr
    rows = [line.split("\t") for line in r.stdout.splitlines()]
    assert rows == [["COM1", "pty:/tmp/app", "1798977600.100000000", "05"],
                    ["COM2", "/dev/ttyUSB0", "1798977600.100010000", "05"],
                    ["COM2", "/dev/ttyUSB0", "1798977600.200000000", "06"],
                    ["COM1", "pty:/tmp/app", "1798977600.200010000", "06"]], rows


def live(e, seq_bytes, device, extra=()):
    seq = os.path.join(e.tmp, "live.seq")
    with open(seq, "wb") as f:
        f.write(seq_bytes)
    return subprocess.Popen(
        ["tshark", "-l", "-i", "pelnor-run", "-o", f"extcap.pelnor_run.sequence:{seq}",
         "-o", f"extcap.pelnor_run.port:{device}", *extra, "-T", "fields",
         "-e", "frame.interface_name", "-e", "rtacser.eventtype", "-e", "data"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=e.env)


def check_live_run(e):
    proc, a, b = start_pty_pair(e.tmp)
    import serial
    peer = serial.Serial(b, 9600, timeout=0.1)
    got = bytearray()
    stop = threading.Event()

    def far_end():
        while not stop.is_set():
            got.extend(peer.read(16))
    reader = threading.Thread(target=far_end)
    reader.start()
    try:
        started = time.monotonic()
        cap = live(e, SLOW, a)
        first = cap.stdout.readline()
        seen_at = time.monotonic() - started
        out, err = cap.communicate(timeout=60)
        assert cap.returncode == 0, err
        # The packet came while the run slept, not at its end.
        assert first.split() == ["COM1", "0x01", "0541"], (first, err)
        lines = [first] + out.splitlines()
        assert [ln.split()[-1] for ln in lines] == ["0541", "04"], lines
        assert seen_at < time.monotonic() - started - 1.5, seen_at
    finally:
        stop.set()
        reader.join()
        peer.close()
        proc.kill()
    assert bytes(got) == b"\x05\x41\x04", got
    assert not e.leftovers(), e.leftovers()


def check_stopped_capture(e):
    cap = live(e, FOREVER, "loop", ("-a", "duration:3"))
    out, err = cap.communicate(timeout=60)
    assert cap.returncode == 0, err
    data = [ln.split()[-1] for ln in out.splitlines() if ln.split()[1] == "0x01"]
    assert data and set(data) == {"05"}, out
    time.sleep(0.5)
    assert not e.leftovers(), e.leftovers()
    ps = subprocess.run(["pgrep", "-f", os.path.join(e.tmp, "live.seq")], capture_output=True,
                        text=True)
    assert ps.stdout.strip() == "", "the run goes on after the capture: " + ps.stdout


def main():
    extcap = os.path.abspath(sys.argv[1])
    if not shutil.which("tshark"):
        sys.exit("tshark is needed (package tshark)")
    with tempfile.TemporaryDirectory() as tmp:
        e = Env(extcap, tmp)
        check_queries(e)
        check_journal_source(e)
        check_live_run(e)
        check_stopped_capture(e)
    print("extcap: sources listed, journal and live captures read by tshark")


if __name__ == "__main__":
    main()
