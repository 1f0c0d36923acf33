#!/usr/bin/python3
"""pelnor --make-sequence JOURNAL OUT.seq: a run recorded against a pyserial
stand-in for the equipment becomes a sequence that answers as it did. The
sequence compiles with --check and, run with --port 1=pty:PATH, gives a
pyserial client the equipment's replies byte for byte, also when the client
asks in another order than the recording. A tap journal (the equipment on
COM2) is read the same way; bad journals are refused with nothing written."""
import os
import subprocess
import sys
import tempfile
import threading
import time

import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_example import start_pty_pair  # noqa: E402

ALL = bytes(range(256))
# request -> reply of the equipment; EOT gets none. The last request and
# reply carry every byte value; ENQ comes twice in the recording.
EQUIPMENT = {
    b"\x05": b"\x06",
    b"\x02RD\x03": b"\x02123\x03",
    b"\x02WR" + ALL[:100] + b"\x03": b"\x15",
    b"\x04": b"",
    b"\x1bALL": ALL,
}

RECORDING = "\r\n".join([
    "PORT(1)",
    "OPEN",
    "TIME_OUT(3)",
    "SEND_ENQ",
    "RECEZ(1)",
    'SENDX("02524403")',
    "RECEZ(5)",
    'SENDX("025752' + ALL[:100].hex().upper() + '03")',
    "RECEZ(1)",
    "SEND_EOT",
    "RECET(1)",
    'SENDX("1B414C4C")',
    "RECEZ(256)",
    "SEND_ENQ",
    "RECEZ(1)",
    "CLOSE",
    "END",
]) + "\r\n"


def equipment(port, stop):
    """Answers each whole request after a pause, like a slow device."""
    buf = b""
    while not stop.is_set():
        data = port.read(max(1, port.in_waiting))
        if not data:
            continue
        buf += data
        if buf in EQUIPMENT:
            time.sleep(0.03)
            port.write(EQUIPMENT[buf])
            buf = b""


def record(pelnor, tmp):
    proc, a, b = start_pty_pair(tmp)
    stop = threading.Event()
    peer = serial.Serial(b, 9600, timeout=0.05)
    server = threading.Thread(target=equipment, args=(peer, stop))
    server.start()
    try:
        seq = os.path.join(tmp, "record.seq")
        with open(seq, "wb") as f:
            f.write(RECORDING.encode("ascii"))
        journal = os.path.join(tmp, "device.journal")
        r = subprocess.run([pelnor, "--run", seq, "--port", f"1={a}", "--record", journal,
                            "--limit", "30"], capture_output=True, timeout=60, cwd=tmp)
        assert r.returncode == 0, r.stderr
        return journal
    finally:
        stop.set()
        server.join()
        peer.close()
        proc.kill()


def make(pelnor, journal, out):
    r = subprocess.run([pelnor, "--make-sequence", journal, out], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    with open(out, "rb") as f:
        raw = f.read()
    text = raw.decode("cp932")  # CP932, as the desktop saves
    assert "\r\n" in raw.decode("cp932") and "\n" not in text.replace("\r\n", "")
    r = subprocess.run([pelnor, "--check", out], capture_output=True, text=True)
    assert r.returncode == 0, (r.stdout, r.stderr)
    return text


def ask_all(pelnor, seq, tmp, requests, rate=9600):
    """Runs the made sequence on a pty and asks the requests in turn: their replies."""
    link = os.path.join(tmp, "app-port")
    run = subprocess.Popen([pelnor, "--run", seq, "--port", f"1=pty:{link}", "--limit", "60"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=tmp)
    try:
        for _ in range(500):
            if os.path.exists(link):
                break
            time.sleep(0.01)
        replies, pauses = [], []
        with serial.Serial(link, rate, timeout=3) as client:
            for request, n in requests:
                client.write(request)
                client.flush()
                sent = time.monotonic()
                got = client.read(1) if n else b""
                pauses.append(time.monotonic() - sent)
                got += client.read(n - 1) if n > 1 else b""
                if not n:
                    time.sleep(0.2)  # no reply is due: none may come
                    got = client.read(client.in_waiting)
                replies.append(got)
        return replies, pauses
    finally:
        run.terminate()
        run.wait(timeout=20)


def check_from_run(pelnor, tmp):
    journal = record(pelnor, tmp)
    out = os.path.join(tmp, "device.seq")
    text = make(pelnor, journal, out)
    assert ":REQ1_ENQ" in text and '"ENQ"' not in text, text
    # The journal's first lines are its OPEN and the NOTE naming the sequence.
    assert "* 要求 1: ENQ\r\n*   05\r\n*   (ジャーナル 4 行目から、2 回)" in text, text
    order = [b"\x1bALL", b"\x02WR" + ALL[:100] + b"\x03", b"\x04", b"\x05", b"\x02RD\x03",
             b"\x05"]
    got, pauses = ask_all(pelnor, out, tmp, [(q, len(EQUIPMENT[q])) for q in order])
    assert got == [EQUIPMENT[q] for q in order], got
    # The equipment took 30 ms to answer; so does the sequence made from it.
    answered = [p for q, p in zip(order, pauses) if EQUIPMENT[q]]
    assert min(answered) >= 0.025, pauses


TAP = """\
2027-01-03T12:00:00.000001Z COM1 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=pty:/tmp/app
2027-01-03T12:00:00.000002Z COM2 OPEN COM2 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=/dev/ttyUSB0
2027-01-03T12:00:00.100000Z COM1 RX 3F 30
2027-01-03T12:00:00.100010Z COM2 TX 3F 30
2027-01-03T12:00:00.110000Z COM2 RX 41 3D 31
2027-01-03T12:00:00.110010Z COM1 TX 41 3D 31
2027-01-03T12:00:00.112000Z COM2 RX 0D
2027-01-03T12:00:00.112010Z COM1 TX 0D
2027-01-03T12:00:00.200000Z COM1 RX 3F 31 0D
2027-01-03T12:00:00.200010Z COM2 TX 3F 31 0D
2027-01-03T12:00:00.210000Z COM2 RX 42 3D 32 0D
2027-01-03T12:00:00.210010Z COM1 TX 42 3D 32 0D
2027-01-03T12:00:00.300000Z COM1 CLOSE COM1
2027-01-03T12:00:00.300001Z COM2 CLOSE COM2
"""


def check_from_tap(pelnor, tmp):
    journal = os.path.join(tmp, "tap.journal")
    with open(journal, "w") as f:
        f.write(TAP)
    out = os.path.join(tmp, "tap.seq")
    make(pelnor, journal, out)
    got, _ = ask_all(pelnor, out, tmp, [(b"?1\r", 4), (b"?0", 4)])
    assert got == [b"B=2\r", b"A=1\r"], got


def check_refusals(pelnor, tmp):
    cases = [
        ("silent.journal", TAP.replace(" TX ", " NOTE "), "no request"),
        ("bad.journal", TAP.replace("COM2 RX 0D", "COM2 RX 0"), "bad.journal:7:"),
    ]
    for name, text, said in cases:
        journal, out = os.path.join(tmp, name), os.path.join(tmp, name + ".seq")
        with open(journal, "w") as f:
            f.write(text)
        r = subprocess.run([pelnor, "--make-sequence", journal, out], capture_output=True,
                           text=True)
        assert r.returncode == 2 and said in r.stderr, (name, r.returncode, r.stderr)
        assert not os.path.exists(out)


def main():
    pelnor = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        check_from_run(pelnor, tmp)
        check_from_tap(pelnor, tmp)
        check_refusals(pelnor, tmp)
    print("make-sequence: replies as recorded")


if __name__ == "__main__":
    main()
