#!/usr/bin/python3
"""tshark -i pelnor-tap: a live tap session captured through pelnor-extcap.
A pyserial client on the tap's pty:PATH side asks, a pyserial responder
behind a socat pair answers (every byte value 0x00-0xFF goes both ways);
tshark gets each request as COM1 RX and COM2 TX, each reply as COM2 RX and
COM1 TX, on the interfaces named COM1 and COM2 with their devices, while the
session runs. Needs pelnor --tap."""
import os
import subprocess
import sys
import tempfile
import threading
import time

import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from extcap_capture import Env  # noqa: E402
from run_example import start_pty_pair  # noqa: E402

REQUESTS = [b"\x05", bytes(range(0, 128)), bytes(range(128, 256)), b"\x02RD\x03"]


def reply_of(request):
    return bytes(reversed(request))


def responder(port, stop):
    buf = b""
    while not stop.is_set():
        buf += port.read(max(1, port.in_waiting))
        for q in REQUESTS:
            if buf == q:
                port.write(reply_of(q))
                buf = b""


def main():
    extcap = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        e = Env(extcap, tmp)
        proc, a, b = start_pty_pair(tmp)
        stop = threading.Event()
        far = serial.Serial(b, 9600, timeout=0.05)
        server = threading.Thread(target=responder, args=(far, stop))
        server.start()
        link = os.path.join(tmp, "app-port")
        cap = subprocess.Popen(
            ["tshark", "-l", "-i", "pelnor-tap", "-o", f"extcap.pelnor_tap.sidea:pty:{link}",
             "-o", f"extcap.pelnor_tap.sideb:{a}", "-a", "duration:8", "-T", "fields",
             "-e", "frame.interface_name", "-e", "frame.interface_description",
             "-e", "rtacser.eventtype", "-e", "data"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=e.env)
        try:
            for _ in range(500):
                if os.path.exists(link):
                    break
                time.sleep(0.01)
            with serial.Serial(link, 9600, timeout=3) as client:
                for q in REQUESTS:
                    client.write(q)
                    assert client.read(len(q)) == reply_of(q), q
            out, err = cap.communicate(timeout=60)
            assert cap.returncode == 0, err
        finally:
            stop.set()
            server.join()
            far.close()
            proc.kill()
        rows = [ln.split("\t") for ln in out.splitlines()]
        data = [r for r in rows if r[2] in ("0x01", "0x02")]
        want = []
        for q in REQUESTS:
            want += [("COM1", "0x02", q.hex()), ("COM2", "0x01", q.hex()),
                     ("COM2", "0x02", reply_of(q).hex()), ("COM1", "0x01", reply_of(q).hex())]

        def joined(port, kind):
            return "".join(r[3] for r in data if r[0] == port and r[2] == kind)
        for port, kind in (("COM1", "0x02"), ("COM2", "0x01"), ("COM2", "0x02"), ("COM1", "0x01")):
            expect = "".join(h for p, k, h in want if p == port and k == kind)
            assert joined(port, kind) == expect, (port, kind, joined(port, kind), expect)
        assert {r[1] for r in rows if r[0] == "COM1"} == {f"pty:{link}"}, rows
        assert {r[1] for r in rows if r[0] == "COM2"} == {a}, rows
        assert not e.leftovers(), e.leftovers()
    print("extcap tap: the session captured on COM1 and COM2")


if __name__ == "__main__":
    main()
