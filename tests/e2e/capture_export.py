#!/usr/bin/python3
"""pelnor --export JOURNAL OUT read back by the tools the captures are for:
tshark reads the pcapng and pcap files (the bytes of every TX and RX, their
UTC times to the microsecond, the control lines in the status packets, the
line errors by type, the ports as named interfaces, the notes as comments),
sigrok-cli decodes the VCD's TX and RX wires at several rates and frames.
Journals of one port and of two (a tap), fixtures written here; bad input
is refused with nothing written."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timeline_svg import micros  # noqa: E402

ALL_BYTES = " ".join("%02X" % b for b in range(256))

SINGLE = f"""\
2027-01-03T12:00:00.000001+09:00 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=/dev/ttyUSB0
2027-01-03T12:00:00.100000+09:00 NOTE line 4: SEND(STX,"AB",ETX)
2027-01-03T12:00:00.123456+09:00 TX 02 41 42 03
2027-01-03T12:00:00.200000+09:00 LINES CTS=1 DSR=1 RI=0 DCD=0
2027-01-03T12:00:00.300007+09:00 RX 06 00 FF
2027-01-03T12:00:00.400000+09:00 ERROR PARITY FRAME: bad
2027-01-03T12:00:00.400100+09:00 ERROR BREAK
2027-01-03T12:00:00.400200+09:00 ERROR OVERRUN
2027-01-03T12:00:00.450000+09:00 ERROR IOE: gone
2027-01-03T12:00:00.500000+09:00 LINES RTS=0
2027-01-03T12:00:00.600000+09:00 LINES CTS=0 DSR=1 RI=0 DCD=0
2027-01-03T12:00:01.000000+09:00 TX {ALL_BYTES}
2027-01-03T12:00:01.700000+09:00 CLOSE COM1
"""

TAP = """\
2027-01-03T12:00:00.000001Z COM1 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=pty:/tmp/app
2027-01-03T12:00:00.000002Z COM2 OPEN COM2 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=/dev/ttyUSB0
2027-01-03T12:00:00.100000Z COM1 RX 05
2027-01-03T12:00:00.100010Z COM2 TX 05
2027-01-03T12:00:00.150000Z COM2 LINES CTS=1 DSR=0 RI=0 DCD=1
2027-01-03T12:00:00.200000Z COM2 RX 06
2027-01-03T12:00:00.200010Z COM1 TX 06
2027-01-03T12:00:00.300000Z COM1 CLOSE COM1
2027-01-03T12:00:00.300001Z COM2 CLOSE COM2
"""

CTS, DCD, DSR, RTS, DTR, RING = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20
LINE_BITS = {"CTS": CTS, "DSR": DSR, "RI": RING, "DCD": DCD, "DTR": DTR, "RTS": RTS}
ERROR_TYPES = [("FRAME", 7), ("PARITY", 8), ("BREAK", 9), ("OVERRUN", 10)]


def parse(text):
    """The events of a journal as (micros, port, kind, data)."""
    out = []
    for line in text.splitlines():
        stamp, rest = line.split(" ", 1)
        port = 0
        m = re.match(r"COM(\d) (.*)", rest)
        if m:
            port, rest = int(m.group(1)), m.group(2)
        kind, _, data = rest.partition(" ")
        out.append((micros(stamp), port, kind, data))
    return out


def expected_packets(text):
    """What a reader of the serial capture must find, worked out from the journal alone:
    (interface, seconds.micros, type, line byte, data hex, direction, comment)."""
    lines, last_port, comments, out = {}, 1, [], []
    for t, port, kind, data in parse(text):
        if kind == "OPEN":
            port = port or int(data.split()[0][3:])
            last_port = port
            fields = dict(f.split("=", 1) for f in data.split(" device=")[0].split()[3:])
            lines[port] = (DTR if fields["dtr"] != "0" else 0) | (RTS if fields["rts"] != "0" else 0)
            continue
        port = port or last_port
        if kind == "NOTE":
            comments.append(data)
            continue
        if kind == "LINES":
            for f in data.split():
                name, value = f.split("=")
                lines[port] = (lines[port] | LINE_BITS[name]) if value == "1" \
                    else (lines[port] & ~LINE_BITS[name])
        stamp = "%d.%06d" % divmod(t, 1000000)
        packets = []
        if kind in ("TX", "RX"):
            packets.append((1 if kind == "TX" else 2, data.replace(" ", "").lower(),
                            "out" if kind == "TX" else "in"))
        elif kind == "LINES":
            own = data.startswith("DTR") or data.startswith("RTS")
            packets.append((0, "", "out" if own else "in"))
        elif kind == "ERROR":
            names = data.split(":")[0].split()
            packets += [(code, "", "in") for name, code in ERROR_TYPES if name in names]
            if not packets:
                comments.append("ERROR " + data)
        for code, hexdata, direction in packets:
            out.append((f"COM{port}", stamp, code, lines[port], hexdata, direction,
                        ",".join(comments)))
            comments = []
    return out


def tshark(path, *fields):
    r = subprocess.run(["tshark", "-r", path, "-T", "fields", "-E", "separator=|",
                        "-E", "aggregator=,"] + [a for f in fields for a in ("-e", f)],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return [line.split("|") for line in r.stdout.splitlines()]


LINE_FIELDS = ["rtacser.cts", "rtacser.dcd", "rtacser.dsr", "rtacser.rts", "rtacser.dtr",
               "rtacser.ring"]


def line_byte(values):
    return sum(int(v) << i for i, v in enumerate(values))


def check_pcapng(pelnor, tmp, name, text):
    journal, out = write(tmp, name + ".journal", text), os.path.join(tmp, name + ".pcapng")
    run_ok(pelnor, "--export", journal, out)
    rows = tshark(out, "frame.interface_name", "frame.interface_description", "frame.time_epoch",
                  "rtacser.eventtype", *LINE_FIELDS, "data", "frame.packet_flags_direction", "frame.p2p_dir",
                  "frame.comment")
    got = []
    for r in rows:
        sec, frac = r[2].split(".")
        got.append((r[0], f"{sec}.{frac[:6]}", int(r[3], 16), line_byte(r[4:10]), r[10],
                    {"0x00000002": "out", "0x00000001": "in"}[r[11]], r[13]))
        assert r[12] == {"0x00000002": "0", "0x00000001": "1"}[r[11]], r
    want = expected_packets(text)
    assert got == want, "\n".join(map(str, got)) + "\n--- want\n" + "\n".join(map(str, want))
    # Each port is its interface, with its device in the description.
    devices = {p: d.split(" device=")[1] for _, p, k, d in parse(text) if k == "OPEN" and p}
    for r in rows:
        if devices:
            assert r[1] == devices[int(r[0][3:])], r
    return len(got)


def check_pcap(pelnor, tmp):
    journal, out = write(tmp, "single.journal", SINGLE), os.path.join(tmp, "single.pcap")
    run_ok(pelnor, "--export", journal, out)
    with open(out, "rb") as f:
        assert f.read(4) == b"\xd4\xc3\xb2\xa1"  # classic pcap, not pcapng
    rows = tshark(out, "frame.time_epoch", "rtacser.eventtype", *LINE_FIELDS, "data")
    got = [(r[0][:-3], int(r[1], 16), line_byte(r[2:8]), r[8]) for r in rows]
    want = [(p[1], p[2], p[3], p[4]) for p in expected_packets(SINGLE)]
    assert got == want, (got, want)


def write(tmp, name, text):
    path = os.path.join(tmp, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def run_ok(pelnor, *args):
    r = subprocess.run([pelnor, *args], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, (args, r.returncode, r.stderr)
    return r


# rate, journal frame, sigrok's options of that frame
FRAMES = [(9600, "8N1", "data_bits=8:parity=none:stop_bits=1"),
          (19200, "7E1", "data_bits=7:parity=even:stop_bits=1"),
          (4800, "8O2", "data_bits=8:parity=odd:stop_bits=2")]


def vcd_journal(rate, frame):
    # The second TX falls inside the first's last character: it must follow it, not overlap.
    return f"""\
2027-01-03T12:00:00.000000+00:00 OPEN COM1 {rate} {frame} cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=/dev/ttyS0
2027-01-03T12:00:00.010000+00:00 TX 02 41 42 03
2027-01-03T12:00:00.010100+00:00 TX 55 00 7F
2027-01-03T12:00:00.050000+00:00 LINES CTS=1 DSR=0 RI=0 DCD=0
2027-01-03T12:00:00.100000+00:00 RX 06 15 2A
2027-01-03T12:00:00.200000+00:00 RX 31 32
2027-01-03T12:00:00.300000+00:00 CLOSE COM1
"""


def decode(vcd, wire, rate, options):
    r = subprocess.run(["sigrok-cli", "-I", "vcd:downsample=10", "-i", vcd, "-P",
                        f"uart:rx={wire}:baudrate={rate}:{options}", "-A",
                        "uart=rx-data:rx-parity-err:rx-warnings"],
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    lines = [line.split(": ", 1)[1] for line in r.stdout.splitlines() if ": " in line]
    bad = [line for line in lines if not re.fullmatch(r"[0-9A-F]{2}", line)]
    assert not bad, (wire, options, bad)  # no parity errors, no framing warnings
    return [int(v, 16) for v in lines]


def check_vcd(pelnor, tmp):
    for rate, frame, options in FRAMES:
        text = vcd_journal(rate, frame)
        journal = write(tmp, f"v{frame}.journal", text)
        vcd = os.path.join(tmp, f"v{frame}.vcd")
        run_ok(pelnor, "--export", journal, vcd)
        mask = (1 << int(frame[0])) - 1
        for kind in ("TX", "RX"):
            want = [int(b, 16) & mask for _, _, k, d in parse(text) if k == kind
                    for b in d.split()]
            assert decode(vcd, kind, rate, options) == want, (frame, kind)
        check_vcd_levels(vcd)


def check_vcd_levels(vcd):
    """A control line is x until the journal shows it: CTS becomes known at its LINES."""
    with open(vcd) as f:
        text = f.read()
    assert "$timescale 1 ns $end" in text
    ids = dict((name, ident) for ident, name in re.findall(r"\$var wire 1 (\S+) (\w+) \$end", text))
    assert set(ids) == {"TX", "RX", "DTR", "RTS", "CTS", "DSR", "RI", "DCD"}, ids
    t, seen = 0, {}
    for line in text.split("$enddefinitions $end")[1].splitlines():
        if line.startswith("#"):
            t = int(line[1:])
        elif line[:1] in "01x" and line[1:] in ids.values():
            seen.setdefault(line[1:], []).append((t, line[0]))
    assert seen[ids["CTS"]][0] == (0, "x")
    assert seen[ids["CTS"]][1] == (50_000_000, "1"), seen[ids["CTS"]]
    assert seen[ids["DTR"]][1] == (0, "1")
    assert seen[ids["RI"]] == [(0, "x"), (50_000_000, "0")], seen[ids["RI"]]


def check_refusals(pelnor, tmp):
    bad = write(tmp, "bad.journal", SINGLE.replace("RX 06 00 FF", "RX 06 0"))
    for ext in ("pcapng", "pcap", "vcd"):
        out = os.path.join(tmp, "refused." + ext)
        r = subprocess.run([pelnor, "--export", bad, out], capture_output=True, text=True)
        assert r.returncode == 2, (r.returncode, r.stderr)
        assert bad + ":5:" in r.stderr, r.stderr
        assert not os.path.exists(out)
    # A file that is there stays as it was.
    kept = write(tmp, "kept.pcapng", "old")
    r = subprocess.run([pelnor, "--export", bad, kept], capture_output=True, text=True)
    assert r.returncode == 2 and open(kept).read() == "old"
    r = subprocess.run([pelnor, "--export", bad, os.path.join(tmp, "x.txt")],
                       capture_output=True, text=True)
    assert r.returncode == 2 and ".pcapng, .pcap, .vcd" in r.stderr, r.stderr
    r = subprocess.run([pelnor, "--run", "a.seq", "--export", "x.svg"], capture_output=True,
                       text=True)
    assert r.returncode == 2 and ".pcapng, .pcap, .vcd" in r.stderr, r.stderr
    r = subprocess.run([pelnor, "--export", os.path.join(tmp, "none.journal"),
                        os.path.join(tmp, "none.pcap")], capture_output=True, text=True)
    assert r.returncode == 2 and "none.journal" in r.stderr, r.stderr
    leftovers = [n for n in os.listdir(tmp) if n.startswith(("refused.", "kept.pcapng."))]
    assert not leftovers, leftovers


def check_run_export(pelnor, examples, tmp):
    """--run --export writes what the run's journal holds: the control-line example on the
    loopback port, and the block exchange over a socat pair with the responder behind it."""
    import threading
    import serial
    import responder
    from run_example import start_pty_pair
    proc, a, b = start_pty_pair(tmp)
    stop = threading.Event()
    peer = serial.Serial(b, 9600, timeout=0.1)
    server = threading.Thread(target=responder.serve, args=(peer, False, True, stop))
    server.start()
    try:
        for example, device in (("modem_lines", "loop"), ("block_exchange", a)):
            journal = os.path.join(tmp, example + ".journal")
            out = os.path.join(tmp, example + ".pcapng")
            r = subprocess.run([pelnor, "--run", os.path.join(examples, example + ".seq"),
                                "--port", f"1={device}", "--limit", "30", "--record", journal,
                                "--export", out], cwd=tmp, capture_output=True, timeout=60)
            assert r.returncode == 0, (example, r.stderr)
            with open(journal, encoding="utf-8") as f:
                text = f.read()
            kinds = {k for _, _, k, _ in parse(text)}
            assert ("TX" in kinds and "RX" in kinds) or "LINES" in kinds, kinds
            rows = tshark(out, "frame.time_epoch", "rtacser.eventtype", *LINE_FIELDS, "data")
            got = [(r[0][:-3], int(r[1], 16), line_byte(r[2:8]), r[8]) for r in rows]
            want = [(p[1], p[2], p[3], p[4]) for p in expected_packets(text)]
            assert got == want, (example, got, want)
    finally:
        stop.set()
        server.join()
        peer.close()
        proc.kill()


def check_tap_export(pelnor, tmp):
    """--tap --export writes the tap's two ports as the journal it records holds them: a
    pyserial program on pty:PATH whose bytes come back through the loopback equipment."""
    import serial
    link, journal, out = (os.path.join(tmp, n) for n in ("tapA", "tap.journal", "tap.pcapng"))
    tap = subprocess.Popen([pelnor, "--tap", "pty:" + link, "loop", "--record", journal,
                            "--export", out, "--limit", "20"], cwd=tmp,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for _ in range(500):
        if os.path.exists(link):
            break
        time.sleep(0.01)
    with serial.Serial(link, 9600, timeout=3) as program:
        program.write(bytes(range(256)))
        assert program.read(256) == bytes(range(256))
    tap.send_signal(signal.SIGTERM)
    assert tap.wait(timeout=20) == 0, tap.stderr.read()
    with open(journal, encoding="utf-8") as f:
        text = f.read()
    rows = tshark(out, "frame.interface_name", "frame.time_epoch", "rtacser.eventtype", "data")
    got = [(r[0], r[1][:-3], int(r[2], 16), r[3]) for r in rows]
    want = [(p[0], p[1], p[2], p[4]) for p in expected_packets(text)]
    assert got == want, (got, want)
    assert {r[0] for r in got} == {"COM1", "COM2"}, got
def check_run_series(pelnor, tmp):
    """With several sequences each run gets its own capture, OUT-NAME.EXT, and keeps its format."""
    names = []
    for name, data in (("first", "41"), ("second", "4243")):
        path = os.path.join(tmp, name + ".seq")
        with open(path, "wb") as f:
            f.write(f'PORT(1)\r\nOPEN\r\nSENDX("{data}")\r\nCLOSE\r\nEND\r\n'.encode())
        names.append((path, data))
    out = os.path.join(tmp, "series.pcap")
    run_ok(pelnor, "--run", names[0][0], names[1][0], "--port", "1=loop", "--export", out)
    assert not os.path.exists(out)
    for path, data in names:
        stem = os.path.splitext(os.path.basename(path))[0]
        rows = tshark(os.path.join(tmp, f"series-{stem}.pcap"), "rtacser.eventtype", "data")
        assert ["0x01", data.lower()] in rows, (stem, rows)


def main():
    pelnor = os.path.abspath(sys.argv[1])
    examples = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        check_run_export(pelnor, examples, tmp)
        check_tap_export(pelnor, tmp)
        check_run_series(pelnor, tmp)
        n = check_pcapng(pelnor, tmp, "single", SINGLE)
        n += check_pcapng(pelnor, tmp, "tap", TAP)
        check_pcap(pelnor, tmp)
        check_vcd(pelnor, tmp)
        check_refusals(pelnor, tmp)
    print(f"capture export: {n} packets checked")


if __name__ == "__main__":
    main()
