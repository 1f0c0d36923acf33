#!/usr/bin/python3
"""How fast --limit and SIGTERM end a run whose write the far end holds off,
against the same for a run that only sleeps (the reference, measured in the
same run). Prints the figures; checks nothing.
Usage: bench/exec/held_write_timing.py PELNOR [REPEATS]"""
import os
import signal
import subprocess
import sys
import tempfile
import time

PELNOR = os.path.abspath(sys.argv[1])
REPEATS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
del sys.argv[1:]  # the test module takes its own from there
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import runner_faults  # noqa: E402
REFERENCE = ("sleep_loop", "OPEN\n%送信\n:A\nSLEEP(0)\nGOTO(\"A\")\n")


def start(directory, text, *extra):
    pair, a, _ = runner_faults.start_pty_pair(directory)
    seq = runner_faults.write_seq(directory, "t.seq", text)
    with open(os.path.join(directory, "big.bin"), "wb") as f:
        f.write(bytes(range(256)) * 1000)
    started = time.monotonic()
    proc = subprocess.Popen([PELNOR, "--run", seq, "--port", f"1={a}", *extra], cwd=directory,
                            env=dict(os.environ, XDG_CONFIG_HOME=directory),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return pair, proc, started


def limit_seconds(directory, text):
    pair, proc, started = start(directory, text, "--limit", "1")
    proc.communicate()
    took = time.monotonic() - started
    pair.kill()
    pair.wait()
    return took, proc.returncode


def sigterm_seconds(directory, text):
    pair, proc, _ = start(directory, text)
    proc.stdout.readline()
    time.sleep(1.0)  # held by now
    started = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    proc.communicate()
    took = time.monotonic() - started
    pair.kill()
    pair.wait()
    return took, proc.returncode


def main():
    cases = [REFERENCE] + runner_faults.HELD_WRITES
    with tempfile.TemporaryDirectory() as directory:
        figures = {}
        for name, text in cases:
            limits = [limit_seconds(directory, text) for _ in range(REPEATS)]
            terms = [sigterm_seconds(directory, text) for _ in range(REPEATS)]
            figures[name] = (max(t for t, _ in limits), max(t for t, _ in terms))
            statuses = sorted({s for _, s in limits}), sorted({s for _, s in terms})
            print(f"{name:11} --limit 1: worst {figures[name][0]:.3f} s (exit {statuses[0]})   "
                  f"SIGTERM: worst {figures[name][1] * 1000:.1f} ms (exit {statuses[1]})")
        ref_limit, ref_term = figures[REFERENCE[0]]
        for name, (lim, term) in figures.items():
            if name != REFERENCE[0]:
                print(f"{name:11} ratio to the sleeping run: --limit {lim / ref_limit:.2f}, "
                      f"SIGTERM {term / ref_term:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
