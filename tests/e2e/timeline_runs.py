#!/usr/bin/python3
"""pelnor --run FILE --timeline OUT.svg --record JOURNAL on real runs: the
control-line example on the loopback port and the block exchange over a socat
pty pair with the responder on the far end. The picture shows every frame sent
and received, every line change and the answer gaps of the recorded run."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import responder  # noqa: E402
from run_example import start_pty_pair  # noqa: E402
from timeline_svg import Picture, micros  # noqa: E402


def journal_events(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            stamp, kind, *rest = line.rstrip("\n").split(" ", 2)
            out.append((micros(stamp), kind, rest[0] if rest else ""))
    return out


def run(pelnor, tmp, example, device):
    svg, journal = os.path.join(tmp, example + ".svg"), os.path.join(tmp, example + ".journal")
    r = subprocess.run([pelnor, "--run", example + ".seq", "--port", f"1={device}",
                        "--limit", "30", "--timeline", svg, "--record", journal],
                       cwd=tmp, capture_output=True, timeout=60)
    assert r.returncode == 0, (r.returncode, r.stderr.decode(errors="replace"))
    return Picture(svg), journal_events(journal)


def covered(pic, cls, t):
    x = pic.x_of(t)
    for g in pic.groups(cls):
        rect = g.find("{http://www.w3.org/2000/svg}rect")
        x0 = float(rect.get("x"))
        if x0 - 0.01 <= x <= x0 + float(rect.get("width")) + 0.01:
            return True
    return False


def check_data(pic, evs):
    for t, kind, data in evs:
        if kind in ("TX", "RX"):
            assert covered(pic, kind.lower(), t), (kind, t, data)
    # Each send followed by a receive has its gap, measured from the journal.
    gaps = {(int(g.get("data-us")), int(g.get("data-to-us"))) for g in pic.groups("gap")}
    want, last_tx, prev = set(), None, None
    for t, kind, _ in evs:
        if kind == "TX":
            last_tx = t
        elif kind == "RX" and prev == "TX":
            want.add((last_tx, t))
        if kind in ("TX", "RX"):
            prev = kind
    assert want and want <= gaps, (want - gaps, gaps)
    return len(want)


def check_lines(pic, evs):
    edges = {(e.get("data-line"), int(e.get("data-us"))) for e in pic.edges()}
    names = {"CTS": "CTS", "DSR": "DSR", "RI": "RING", "DCD": "RLSD"}
    level = {}
    n = 0
    for t, kind, data in evs:
        if kind != "LINES":
            continue
        for field in data.split():
            name, value = field.split("=")
            name = names.get(name, name)
            # The far end's first report makes its line known: a change of level only
            # after it. DTR and RTS are known from the OPEN on.
            if name in ("DTR", "RTS") and name not in level:
                level[name] = "open"
            if level.get(name) not in (None, value):
                assert (name, t) in edges, (name, t, data)
                n += 1
            elif level.get(name) is None:
                assert (name, t) not in edges, (name, t, data)
            level[name] = value
    return n


def main():
    pelnor = os.path.abspath(sys.argv[1])
    examples = os.path.abspath(sys.argv[2])
    tmp = tempfile.mkdtemp(prefix="pelnor-timeline-runs-")
    socat, stop, thread = None, threading.Event(), None
    try:
        for name in os.listdir(examples):
            shutil.copy(os.path.join(examples, name), tmp)
        pic, evs = run(pelnor, tmp, "modem_lines", "loop")
        changes = check_lines(pic, evs)
        # RTS with CTS off and on and DTR with DSR and RLSD off and on (the four
        # reported lines' first levels make them known, no change).
        assert changes == 10, changes

        socat, device, far = start_pty_pair(tmp)
        port = serial.Serial(far, 9600, timeout=0.05)
        thread = threading.Thread(target=responder.serve, args=(port, False, True, stop),
                                  daemon=True)
        thread.start()
        pic, evs = run(pelnor, tmp, "block_exchange", device)
        answered = check_data(pic, evs)
        check_lines(pic, evs)
        assert answered >= 2, answered
        print(f"timeline runs: {changes} line changes; {answered} answered sends")
    finally:
        stop.set()
        if thread:
            thread.join(2)
        if socat:
            socat.kill()
            socat.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
