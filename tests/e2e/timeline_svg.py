#!/usr/bin/python3
"""pelnor --timeline JOURNAL OUT.svg and --run --timeline: the SVG parses, and
every event of a small journal is drawn at its time (positions checked against
the journal's times); the answer gaps carry their milliseconds; bad input is
refused naming the file, the line or the option."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from datetime import datetime

NS = {"s": "http://www.w3.org/2000/svg"}

JOURNAL = """\
2026-12-18T15:36:39.100000+09:00 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=loop
2026-12-18T15:36:39.100010+09:00 LINES CTS=1 DSR=1 RI=0 DCD=1
2026-12-18T15:36:39.123502+09:00 NOTE line 4: SEND(STX,"AB",ETX)
2026-12-18T15:36:39.123520+09:00 TX 02 41 42 03
2026-12-18T15:36:39.141007+09:00 RX 06
2026-12-18T15:36:39.200000+09:00 LINES RTS=0
2026-12-18T15:36:39.201000+09:00 LINES CTS=0 DSR=1 RI=0 DCD=1
2026-12-18T15:36:39.250000+09:00 ERROR PARITY: a byte with bad parity
2026-12-18T15:36:39.300100+09:00 TX 05
2026-12-18T15:36:39.352000+09:00 RX 02 30 31
2026-12-18T15:36:39.353000+09:00 RX 32 0D 0A 03
2026-12-18T15:36:39.400000+09:00 ERROR BREAK
2026-12-18T15:36:39.400500+09:00 LINES CTS=0 DSR=1 RI=1 DCD=1
2026-12-18T15:36:39.450000+09:00 LINES DTR=0
2026-12-18T15:36:39.500000+09:00 CLOSE COM1
"""


def micros(stamp):
    return int(round(datetime.fromisoformat(stamp).timestamp() * 1e6))


def events(text):
    out = []
    for line in text.splitlines():
        stamp, kind, *rest = line.split(" ", 2)
        out.append((micros(stamp), kind, rest[0] if rest else ""))
    return out


class Picture:
    def __init__(self, path):
        self.root = ET.parse(path).getroot()  # raises on a document that is not XML
        assert self.root.tag == "{http://www.w3.org/2000/svg}svg", self.root.tag
        a = self.root.attrib
        self.start, self.span = int(a["data-start-us"]), int(a["data-span-us"])
        self.plot_x, self.width = float(a["data-plot-x"]), float(a["data-plot-width"])

    def x_of(self, t):
        return self.plot_x + (t - self.start) * self.width / self.span

    def groups(self, cls):
        return [g for g in self.root.iter("{http://www.w3.org/2000/svg}g")
                if g.get("class") == cls]

    def edges(self):
        return [e for e in self.root.iter("{http://www.w3.org/2000/svg}line")
                if e.get("class") == "edge"]


def run(pelnor, *args):
    return subprocess.run([pelnor, "--timeline", *args], capture_output=True, text=True,
                          timeout=30)


def check_positions(pelnor, tmp):
    journal = os.path.join(tmp, "small.journal")
    with open(journal, "w") as f:
        f.write(JOURNAL)
    out = os.path.join(tmp, "small.svg")
    r = run(pelnor, journal, out, "--width", "1000")
    assert r.returncode == 0, r.stderr
    pic = Picture(out)
    assert pic.width == 1000
    evs = events(JOURNAL)
    # Every send and receive lies in a block of its lane that starts at a journal time.
    for cls, kind in (("tx", "TX"), ("rx", "RX")):
        blocks = []
        for g in pic.groups(cls):
            rect = g.find("s:rect", NS)
            t = int(g.get("data-us"))
            assert any(t == e[0] for e in evs if e[1] == kind), (cls, t)
            assert abs(float(rect.get("x")) - pic.x_of(t)) < 0.01, (cls, t, rect.get("x"))
            blocks.append((float(rect.get("x")), float(rect.get("x")) + float(rect.get("width"))))
        for t, k, _ in evs:
            if k == kind:
                x = pic.x_of(t)
                assert any(x0 - 0.01 <= x <= x1 + 0.01 for x0, x1 in blocks), (kind, t, blocks)
    # The two receives a millisecond apart are one burst, labelled with the dump names.
    labels = [t.text for g in pic.groups("rx") for t in g.findall("s:text", NS)]
    assert "(STX)012(0D)(0A)(ETX)" in labels, labels
    assert "(STX)AB(ETX)" in [t.text for g in pic.groups("tx") for t in g.findall("s:text", NS)]
    # Each level change, at its time: DTR and RTS ours, CTS and RING reported.
    want = {("RTS", micros("2026-12-18T15:36:39.200000+09:00"), "0"),
            ("CTS", micros("2026-12-18T15:36:39.201000+09:00"), "0"),
            ("RING", micros("2026-12-18T15:36:39.400500+09:00"), "1"),
            ("DTR", micros("2026-12-18T15:36:39.450000+09:00"), "0")}
    got = set()
    for e in pic.edges():
        t = int(e.get("data-us"))
        assert abs(float(e.get("x1")) - pic.x_of(t)) < 0.01
        got.add((e.get("data-line"), t, e.get("data-level")))
    assert want <= got, want - got
    # Becoming known or unknown (at the open, the first report, the close) is no edge;
    # the far end's four lines are drawn unknown, in grey, until their first report.
    assert not {n for n, t, level in got if level == "-1"}, got
    unknown = [float(r.get("x")) for r in pic.root.iter("{%s}rect" % NS["s"])
               if r.get("class") == "unknown"]
    assert len(unknown) == 4 and all(abs(x - pic.x_of(evs[0][0])) < 0.01 for x in unknown), unknown
    # Line errors and the break as marks at their times.
    marks = {int(g.get("data-us")): g.find("s:text", NS).text for g in pic.groups("mark")}
    assert marks == {micros("2026-12-18T15:36:39.250000+09:00"): "PARITY",
                     micros("2026-12-18T15:36:39.400000+09:00"): "BREAK"}, marks
    # The answer gaps: from the send's last event to the receive's first, in ms.
    gaps = [(int(g.get("data-us")), int(g.get("data-to-us")), g.find("s:text", NS).text)
            for g in pic.groups("gap")]
    assert gaps == [(micros("2026-12-18T15:36:39.123520+09:00"),
                     micros("2026-12-18T15:36:39.141007+09:00"), "17.5 ms"),
                    (micros("2026-12-18T15:36:39.300100+09:00"),
                     micros("2026-12-18T15:36:39.352000+09:00"), "51.9 ms")], gaps


def check_refusals(pelnor, tmp):
    bad = os.path.join(tmp, "bad.journal")
    with open(bad, "w") as f:
        f.write(JOURNAL + "2026-12-18T15:36:40.000000+09:00 TX 4G\n")
    svg = os.path.join(tmp, "x.svg")
    cases = [
        ((), 2, "option --timeline needs a value"),
        ((bad,), 2, "takes one file to write"),
        ((bad, svg, "extra.svg"), 2, "takes one file to write"),
        ((os.path.join(tmp, "none.journal"), svg), 2, "none.journal"),
        ((bad, svg), 2, "bad.journal:16"),
        ((bad, svg, "--width", "50"), 2, "option --width takes a number of pixels"),
        ((bad, svg, "--width"), 2, "option --width needs a value"),
        ((bad, svg, "--height", "5"), 2, "unknown option --height"),
        ((bad, svg, "--save", "x"), 2, "option --save belongs to --run"),
    ]
    for args, status, text in cases:
        r = run(pelnor, *args)
        assert r.returncode == status, (args, r.returncode, r.stderr)
        assert text in r.stderr, (args, r.stderr)
    good = os.path.join(tmp, "small.journal")
    r = run(pelnor, good, os.path.join(tmp, "no", "such", "dir.svg"))
    assert r.returncode == 2 and "dir.svg" in r.stderr, (r.returncode, r.stderr)
    # An empty journal is a picture of no events, not a failure.
    empty = os.path.join(tmp, "empty.journal")
    open(empty, "w").close()
    r = run(pelnor, empty, os.path.join(tmp, "empty.svg"))
    assert r.returncode == 0, r.stderr
    Picture(os.path.join(tmp, "empty.svg"))


def check_run_options(pelnor, tmp):
    """--run --timeline: a picture per file of a series, beside the journals,
    and the run's failure when the picture cannot be written."""
    for name, text in (("a", 'PORT(1)\nOPEN\nSENDS("A")\nRECEZ(1)\nEND\n'),
                       ("b", "PORT(1)\nOPEN\nRTS_OFF\nEND\n")):
        with open(os.path.join(tmp, name + ".seq"), "w") as f:
            f.write(text)

    def pelnor_run(*args):
        return subprocess.run([pelnor, "--run", *args, "--port", "1=loop", "--limit", "10"],
                              cwd=tmp, capture_output=True, text=True, timeout=30)

    r = pelnor_run("a.seq", "b.seq", "--timeline=t.svg", "--record", "j.journal",
                   "--width", "500")
    assert r.returncode == 0, r.stderr
    for name in ("a", "b"):
        pic = Picture(os.path.join(tmp, f"t-{name}.svg"))
        assert pic.width == 500
        evs = events(open(os.path.join(tmp, f"j-{name}.journal")).read())
        assert pic.start < evs[0][0] and evs[-1][0] < pic.start + pic.span, name
    assert len(Picture(os.path.join(tmp, "t-a.svg")).groups("tx")) == 1
    assert len(Picture(os.path.join(tmp, "t-a.svg")).groups("gap")) == 1
    assert any(e.get("data-line") == "RTS" and e.get("data-level") == "0"
               for e in Picture(os.path.join(tmp, "t-b.svg")).edges())
    r = pelnor_run("a.seq", "--timeline", os.path.join(tmp, "no", "t.svg"))
    assert r.returncode == 2 and "t.svg" in r.stderr, (r.returncode, r.stderr)
    r = pelnor_run("a.seq", "--width", "5")
    assert r.returncode == 2 and "--width" in r.stderr, (r.returncode, r.stderr)


def main():
    pelnor = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="pelnor-timeline-") as tmp:
        check_positions(pelnor, tmp)
        check_refusals(pelnor, tmp)
        check_run_options(pelnor, tmp)
    print("timeline SVG checks passed")


if __name__ == "__main__":
    main()
