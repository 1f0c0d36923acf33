#!/usr/bin/python3
"""Pelnor against the C reference programs of bench/ref, measured in the same
run over the same kind of socat pty pair, medians of several rounds.

Usage: bench/run_ratios.py BUILD_DIR [--rounds N] [--only NAME,...]

Rows (goal in brackets):
  wait-*        processor time and wake-ups per second of a run that waits
                (a receive, SLEEP(, a button, a write the far end does not
                take), as % of one core [<= 0.2%]
  exchange-1    speed-mode PING/PONG exchanges, one instance [>= 0.9]
  exchange-16   16 instances at once, each on its own pair, total [>= 0.8]
  sendf-on/off  10 MB SENDF( with the data windows on (stdout to a file) or
                off, against ref_sender [on >= 0.5, off >= 0.9]
  recezf-on/off 10 MB RECEZF( likewise, against ref_sink [same goals]
  stmts-1/64    statements per second without speed mode, one instance and
                the slowest of 64 at once (absolute) [>= 990]
  check-startup pelnor --check of a small sequence, process start to exit, median
                of 50 runs, beside /bin/true started in the same rounds [<= 5 ms]
  echo-byte     a byte-per-loop speed-mode echo (RECEZ(1), SENDR(1,1); windows
                on, --record on) of a stream that ref_stream checks byte for
                byte, in KB/s, beside ref_echo's [>= 600 KB/s, lossless]
  echo-rtt      the round trip of one byte through that echo, median and
                99th percentile, against ref_echo's [median within +20 us]
  soak-300k     a ref_paced sender at 300,000 bytes/s (a 3 Mbaud line) into
                RECEZF( with the windows and the journal on, for --soak seconds
                (600 unless given): bytes lost in the copy file, the receive
                window and the journal, and the runner's memory over the run
                [nothing lost, memory flat]
  tap           PING/PONG exchanges through pelnor --tap pty:APP DEV against a
                socat bridge between the same two pseudo terminals [>= 0.8],
                and the round trip each exchange gains through the tap,
                median and 99th percentile (microseconds)
  react-p50/p99 reaction latency in speed mode, a line in and the answer out,
                timed by ref_probe against Pelnor and against ref_responder:
                the median's difference [<= 20 us] and the p99's ratio [<= 2]

What is left of SENDF('s gap is the line, not Pelnor: a file goes to the pty in
one write per room the line has (a few KB), the same writes the C sender makes;
with the windows on, the rest is formatting 4 lines of dump text per 16 bytes
and writing them to standard output (about 45 bytes of text per byte sent).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

MB10 = 10 * 1000 * 1000
CHUNK = 1000 * 1000  # the receive and send buffers hold this much


class Bench:
    def __init__(self, build, tmp):
        self.pelnor = os.path.join(build, "bin/pelnor")
        self.ref = os.path.join(build, "bench/ref")
        self.tmp = tmp
        self.pairs = []
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=tmp)

    def tool(self, name):
        return os.path.join(self.ref, name)

    def pair(self, tag):
        a, b = os.path.join(self.tmp, tag + "a"), os.path.join(self.tmp, tag + "b")
        p = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b],
                             stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(a) and os.path.exists(b):
                break
            time.sleep(0.01)
        self.pairs.append(p)
        return a, b

    def close_pairs(self):
        for p in self.pairs:
            p.kill()
            p.wait()
        self.pairs = []

    def seq(self, name, text):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("cp932"))
        return path

    def run_pelnor(self, seq, port, out=subprocess.DEVNULL, limit=60):
        args = [self.pelnor, "--run", seq, "--limit", str(limit)]
        if port:
            args += ["--port", "1=" + port]
        return subprocess.Popen(args, stdout=out, stderr=subprocess.DEVNULL, env=self.env)


def wait_all(procs):
    for p in procs:
        p.wait()


def settle():
    """Writes back what earlier rounds left dirty (the windows-on rows write
    some 160 MB of text), so that no round pays for another's output."""
    os.sync()


def timed(start):
    """Runs start() (a list of processes) to their end; the seconds it took."""
    settle()
    t0 = time.monotonic()
    wait_all(start())
    return time.monotonic() - t0


def proc_cpu_seconds(pid):
    """Processor time of every thread of pid so far (schedstat: nanoseconds)."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def proc_switches(pid):
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


WAITS = {
    "receive": "OPEN\nTIME_OUT(0)\nRECES(\"never\")\nEND\n",
    "sleep": "OPEN\nSLEEP(60)\nEND\n",
    "button": "OPEN\nINT_B1(\"B\")\nSLEEP(0)\n:B\nEND\n",
    # The far end reads nothing: the write waits for room on the line.
    "send": "OPEN\nSENDF(\"{data}\", 1, 1000000)\nEND\n",
}


def wait_cost(b, kind, data, seconds=3.0):
    a, _ = b.pair("w")
    p = b.run_pelnor(b.seq("wait.seq", WAITS[kind].format(data=data)), a, limit=seconds + 5)
    time.sleep(1.0)
    t0, c0, s0 = time.monotonic(), proc_cpu_seconds(p.pid), proc_switches(p.pid)
    time.sleep(seconds)
    t1, c1, s1 = time.monotonic(), proc_cpu_seconds(p.pid), proc_switches(p.pid)
    p.kill()
    p.wait()
    b.close_pairs()
    return 100.0 * (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0)


EXCHANGE = """PORT(1)
OPEN
TIME_OUT(5)
WIN_SEQ(NON)
WIN_SND(NON)
WIN_RCV(NON)
WIN_LOG(NON)
SPEED_ON
LOOP({n})
RBUFF_CLR(1)
SENDS("PING\\r")
RECES("\\r")
LOOP_END
END
"""


def exchange_ratio(b, instances, n):
    ends = [b.pair("x%d" % i) for i in range(instances)]
    resp = [subprocess.Popen([b.tool("ref_responder"), e[1]]) for e in ends]
    time.sleep(0.2)
    seq = b.seq("exchange.seq", EXCHANGE.format(n=n))
    t_ref = timed(lambda: [subprocess.Popen([b.tool("ref_client"), e[0], str(n)]) for e in ends])
    t_pel = timed(lambda: [b.run_pelnor(seq, e[0]) for e in ends])
    for r in resp:
        r.kill()
        r.wait()
    b.close_pairs()
    return t_ref / t_pel


RESPOND = """PORT(1)
OPEN
TIME_OUT(30)
WIN_SEQ(NON)
WIN_SND(NON)
WIN_RCV(NON)
WIN_LOG(NON)
SPEED_ON
LOOP({n})
RBUFF_CLR(1)
RECES("\\r")
SENDS("PONG\\r")
LOOP_END
END
"""


def reaction(b, n):
    """(median, p99) in microseconds of Pelnor and of ref_responder as the
    responder, timed by ref_probe on the other end of a pty pair."""
    def probe(start_responder):
        a, far = b.pair("q")
        responder = start_responder(a)
        time.sleep(0.5)  # the responder has its port open
        out = subprocess.run([b.tool("ref_probe"), far, str(n)], capture_output=True,
                             timeout=120).stdout.split()
        responder.kill()
        responder.wait()
        b.close_pairs()
        return float(out[0]), float(out[1])

    ref = probe(lambda a: subprocess.Popen([b.tool("ref_responder"), a]))
    seq = b.seq("respond.seq", RESPOND.format(n=n + 50))
    pel = probe(lambda a: b.run_pelnor(seq, a, limit=120))
    return ref, pel


def windows(on):
    return "" if on else "WIN_SEQ(NON)\nWIN_SND(NON)\nWIN_RCV(NON)\nWIN_LOG(NON)\n"


def sendf_ratio(b, on, data):
    a, far = b.pair("s")
    out = open(os.path.join(b.tmp, "stdout.txt"), "wb")
    seq = b.seq("sendf.seq", "PORT(1)\nOPEN\n" + windows(on) +
                "SPEED_ON\nLOOP(%d)\nSBUFF_CLR(1)\nSENDF(\"%s\", 1, %d)\nLOOP_END\nEND\n" %
                (MB10 // CHUNK, data, CHUNK))

    def both(sender):
        sink = subprocess.Popen([b.tool("ref_sink"), far, str(MB10)])
        time.sleep(0.1)
        return [sender(), sink]

    t_ref = timed(lambda: both(lambda: subprocess.Popen([b.tool("ref_sender"), a, data])))
    t_pel = timed(lambda: both(lambda: b.run_pelnor(seq, a, out=out)))
    out.close()
    os.unlink(out.name)
    b.close_pairs()
    return t_ref / t_pel


def recezf_ratio(b, on, data):
    a, far = b.pair("r")
    out = open(os.path.join(b.tmp, "stdout.txt"), "wb")
    copy = os.path.join(b.tmp, "copy.bin")
    seq = b.seq("recezf.seq", "PORT(1)\nOPEN\n" + windows(on) +
                "TIME_OUT(30)\nSPEED_ON\nLOOP(%d)\nRBUFF_CLR(1)\nRECEZF(%d, \"%s\")\nLOOP_END\nEND\n" %
                (MB10 // CHUNK, CHUNK, copy))

    def receive(receiver):
        settle()
        r = receiver()
        time.sleep(0.5)  # the receiver has the port open
        t0 = time.monotonic()
        subprocess.Popen([b.tool("ref_sender"), far, data]).wait()
        r.wait()
        return time.monotonic() - t0

    def fresh():
        if os.path.exists(copy):
            os.unlink(copy)

    fresh()
    t_ref = receive(lambda: subprocess.Popen([b.tool("ref_sink"), a, str(MB10), copy]))
    fresh()
    t_pel = receive(lambda: b.run_pelnor(seq, a, out=out))
    ok = os.path.getsize(copy) == MB10
    fresh()
    out.close()
    os.unlink(out.name)
    b.close_pairs()
    return t_ref / t_pel if ok else 0.0


def statement_rate(b, instances):
    """Statements per second of the slowest instance; start-up cancels out
    between a short and a long run."""
    def run(loops):
        seq = b.seq("stmts%d.seq" % loops, "LOOP(%d)\nSTX_CHAR(\"02\")\nLOOP_END\n" % loops)
        procs, t0, ends = [], time.monotonic(), {}
        procs = [b.run_pelnor(seq, None) for _ in range(instances)]
        for p in procs:
            p.wait()
            ends[p.pid] = time.monotonic() - t0
        return max(ends.values())

    short, long_ = run(500), run(2500)
    return 2 * (2500 - 500) / (long_ - short)


ECHO = """PORT(1)
OPEN
TIME_OUT(30)
SPEED_ON
:L
RBUFF_CLR(1)
SBUFF_CLR(1)
RECEZ(1)
SENDR(1,1)
GOTO("L")
"""


def echo_figures(b, n):
    """(KB/s of an n-byte stream, rtt median, rtt p99) of ref_echo and of
    Pelnor's byte-per-loop echo over the same kind of pair; None for a stream
    that lost or changed a byte."""
    seq = b.seq("echo.seq", ECHO)
    journal = os.path.join(b.tmp, "echo.journal")

    def measure(start):
        a, far = b.pair("e")
        echo = start(a)
        time.sleep(0.5)
        stream = subprocess.run([b.tool("ref_stream"), far, str(n), "4096"],
                                capture_output=True, text=True, timeout=300)
        rtt = subprocess.run([b.tool("ref_stream"), far, "rtt", "5000"],
                             capture_output=True, text=True, timeout=300)
        echo.kill()
        echo.wait()
        b.close_pairs()
        if stream.returncode or rtt.returncode:
            return None
        count, seconds = stream.stdout.split()
        _, p50, p99 = rtt.stdout.split()
        return int(count) / float(seconds) / 1000, float(p50), float(p99)

    ref = measure(lambda a: subprocess.Popen([b.tool("ref_echo"), a]))
    with open(os.path.join(b.tmp, "echo.out"), "wb") as out:
        pel = measure(lambda a: subprocess.Popen(
            [b.pelnor, "--run", seq, "--port", "1=" + a, "--record", journal, "--limit", "600"],
            stdout=out, stderr=subprocess.DEVNULL, env=b.env))
    os.unlink(os.path.join(b.tmp, "echo.out"))
    os.unlink(journal)
    return ref, pel


def check_startup(b, runs=50):
    """Medians in ms of pelnor --check on a small sequence and of /bin/true,
    started in turn."""
    seq = b.seq("small.seq", "PORT(1)\nOPEN\nSENDS(\"PING\")\nRECES(\"PONG\")\nEND\n")
    check, true_ = [], []
    for _ in range(runs):
        for args, into in (([b.pelnor, "--check", seq], check), (["/bin/true"], true_)):
            t0 = time.monotonic()
            subprocess.run(args, check=True, env=b.env)
            into.append((time.monotonic() - t0) * 1000)
    return statistics.median(check), statistics.median(true_)


def runner_rss_kb(pid):
    """Resident memory of pid in KB (pelnor execs the runner in its place)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def soak(b, seconds, rate=300000, chunk=300000):
    """What a paced 3 Mbaud-equivalent sender loses into RECEZF( with the
    windows and the journal on, and how the runner's memory moves."""
    total = rate * seconds // chunk * chunk
    data = os.path.join(b.tmp, "soak.bin")
    with open(data, "wb") as f:
        for _ in range(total // chunk):
            f.write(os.urandom(chunk))
    copy, journal = os.path.join(b.tmp, "soak.copy"), os.path.join(b.tmp, "soak.journal")
    out_path = os.path.join(b.tmp, "soak.out")
    seq = b.seq("soak.seq", "PORT(1)\nOPEN\nTIME_OUT(30)\nSPEED_ON\nLOOP(%d)\nRBUFF_CLR(1)\n"
                "RECEZF(%d, \"%s\")\nLOOP_END\nEND\n" % (total // chunk, chunk, copy))
    a, far = b.pair("k")
    with open(out_path, "wb") as out:
        p = subprocess.Popen([b.pelnor, "--run", seq, "--port", "1=" + a, "--record", journal,
                              "--limit", str(seconds + 120)],
                             stdout=out, stderr=subprocess.DEVNULL, env=b.env)
        time.sleep(1.0)
        sender = subprocess.Popen([b.tool("ref_paced"), far, data, str(rate)])
        samples = []
        while p.poll() is None:
            try:
                samples.append(runner_rss_kb(p.pid))
            except (FileNotFoundError, ProcessLookupError):
                break
            time.sleep(1.0)
        sender.wait()
    b.close_pairs()
    lost_copy = total - (os.path.getsize(copy) if os.path.exists(copy) else 0)
    rx = 0
    with open(journal) as f:
        for line in f:
            if " RX " in line:
                rx += (len(line.rstrip("\n").split(" RX ", 1)[1]) + 1) // 3
    shown = 0
    with open(out_path, "rb") as f:
        for line in f:
            if line.startswith(b"RCV "):
                shown += line.count(b" 0x")
    for path in (data, copy, journal, out_path):
        if os.path.exists(path):
            os.unlink(path)
    # Memory after the first tenth of the run, when the buffers have filled.
    settled = samples[len(samples) // 10:] or [0]
    return (p.returncode, lost_copy, total - shown, total - rx, min(settled), max(settled))
def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def tap_round(b, n):
    """One round: the client on APP, the responder behind a socat pair whose
    first end the bridge opens: socat, then the tap. (ratio, round trips of
    socat, round trips of the tap)."""
    near, far = b.pair("t")
    app = os.path.join(b.tmp, "tap-app")
    resp = subprocess.Popen([b.tool("ref_responder"), far])

    def exchanges(bridge):
        for _ in range(500):
            if os.path.exists(app):
                break
            time.sleep(0.01)
        times = os.path.join(b.tmp, "times.txt")
        t = timed(lambda: [subprocess.Popen([b.tool("ref_client"), app, str(n), times])])
        bridge.terminate()
        bridge.wait()
        with open(times) as f:
            return t, [int(line) for line in f]

    t_ref, rtt_ref = exchanges(subprocess.Popen(
        ["socat", "pty,raw,echo=0,link=" + app, "FILE:%s,raw,echo=0" % near],
        stderr=subprocess.DEVNULL))
    t_tap, rtt_tap = exchanges(subprocess.Popen(
        [b.pelnor, "--tap", "pty:" + app, near], stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, env=b.env))
    resp.kill()
    resp.wait()
    b.close_pairs()
    return t_ref / t_tap, rtt_ref, rtt_tap


def tap_row(b, rounds, n=20000):
    got = [tap_round(b, n) for _ in range(rounds)]
    ratios = [g[0] for g in got]
    ref = [t for g in got for t in g[1]]
    tap = [t for g in got for t in g[2]]
    return "ratio %.2f  (rounds %s)  added round trip: median %d us, p99 %d us" % (
        statistics.median(ratios), " ".join("%.2f" % r for r in ratios),
        percentile(tap, 50) - percentile(ref, 50), percentile(tap, 99) - percentile(ref, 99))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--soak", type=int, default=600, help="seconds of the soak-300k row")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    want = lambda name: not only or any(name.startswith(o) for o in only)
    with tempfile.TemporaryDirectory() as tmp:
        b = Bench(os.path.abspath(args.build), tmp)
        data = os.path.join(tmp, "data.bin")
        with open(data, "wb") as f:
            f.write(os.urandom(MB10))
        rows = []
        for kind in WAITS:
            name = "wait-" + kind
            if want(name):
                got = [wait_cost(b, kind, data) for _ in range(max(1, args.rounds // 2))]
                cpu = statistics.median(g[0] for g in got)
                wakes = statistics.median(g[1] for g in got)
                rows.append((name, "%.2f%% of a core, %.0f wake-ups/s" % (cpu, wakes)))
        cases = [("exchange-1", lambda: exchange_ratio(b, 1, 20000)),
                 ("exchange-16", lambda: exchange_ratio(b, 16, 5000)),
                 ("sendf-on", lambda: sendf_ratio(b, True, data)),
                 ("sendf-off", lambda: sendf_ratio(b, False, data)),
                 ("recezf-on", lambda: recezf_ratio(b, True, data)),
                 ("recezf-off", lambda: recezf_ratio(b, False, data))]
        for name, fn in cases:
            if want(name):
                got = [fn() for _ in range(args.rounds)]
                rows.append((name, "ratio %.2f  (rounds %s)" %
                             (statistics.median(got), " ".join("%.2f" % g for g in got))))
        if want("react"):
            got = [reaction(b, 5000) for _ in range(args.rounds)]
            ref50 = statistics.median(g[0][0] for g in got)
            pel50 = statistics.median(g[1][0] for g in got)
            ref99 = statistics.median(g[0][1] for g in got)
            pel99 = statistics.median(g[1][1] for g in got)
            rows.append(("react-p50", "+%.1f us  (pelnor %.1f us, ref %.1f us)" %
                         (pel50 - ref50, pel50, ref50)))
            rows.append(("react-p99", "ratio %.2f  (pelnor %.1f us, ref %.1f us)" %
                         (pel99 / ref99, pel99, ref99)))
        for name, n in (("stmts-1", 1), ("stmts-64", 64)):
            if want(name):
                got = [statement_rate(b, n) for _ in range(max(1, args.rounds // 2))]
                rows.append((name, "%.0f statements/s" % statistics.median(got)))
        if want("check-startup"):
            check, true_ = check_startup(b)
            rows.append(("check-startup", "%.1f ms (/bin/true %.1f ms)" % (check, true_)))
        if want("echo"):
            got = [echo_figures(b, 3 * MB10 // 10) for _ in range(max(1, args.rounds // 2))]
            if any(g is None or g[1] is None for g in got):
                rows.append(("echo-byte", "LOST OR CHANGED BYTES"))
            else:
                med = lambda i, j: statistics.median(g[i][j] for g in got)
                rows.append(("echo-byte", "%.0f KB/s (ref_echo %.0f KB/s), lossless" %
                             (med(1, 0), med(0, 0))))
                rows.append(("echo-rtt", "median %+.1f us over ref_echo (%.1f against %.1f), "
                             "p99 %.1f against %.1f us" %
                             (med(1, 1) - med(0, 1), med(1, 1), med(0, 1), med(1, 2), med(0, 2))))
        if want("soak"):
            status, copy, shown, journaled, low, high = soak(b, args.soak)
            rows.append(("soak-300k", "%d s: exit %d, lost %d in the copy file, %d in the window, "
                         "%d in the journal; memory %d to %d KB" %
                         (args.soak, status, copy, shown, journaled, low, high)))
        if want("tap"):
            rows.append(("tap", tap_row(b, args.rounds)))
        for name, text in rows:
            print("%-13s %s" % (name, text))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
