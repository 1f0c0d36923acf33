#!/usr/bin/python3
"""Runs one example with `pelnor --run` (on the loopback port, or on a socat pty
pair with the responder on the far end) and compares the saved .snd, .rcv and
.log files, time stamps masked, with the expected texts."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import responder  # noqa: E402

STAMP = re.compile(r"^\d\d:\d\d\.\d\d ")


def read_data_file(path):
    with open(path, "rb") as f:
        raw = f.read()
    if not raw.endswith(b"\x1a"):
        raise AssertionError(f"{path}: no 0x1A at the end")
    lines = raw[:-1].split(b"\r\n")
    if any(b"\n" in line or b"\r" in line for line in lines):
        raise AssertionError(f"{path}: a line break other than CR LF")
    if any(line != line.rstrip(b" \t") for line in lines):
        raise AssertionError(f"{path}: trailing blanks kept")
    return [STAMP.sub("hh:mm.ss ", line.decode("cp932")) for line in lines]


def start_pty_pair(tmp):
    """A socat pty pair: the runner opens the first end, a test peer the second."""
    a, b = os.path.join(tmp, "ptyA"), os.path.join(tmp, "ptyB")
    proc = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                            stderr=subprocess.DEVNULL)
    for _ in range(500):
        if os.path.exists(a) and os.path.exists(b):
            return proc, a, b
        time.sleep(0.01)
    proc.kill()
    raise RuntimeError("socat made no pty pair")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pelnor", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--device", choices=["loop", "responder"], default="loop")
    parser.add_argument("--nak-first", action="store_true")
    parser.add_argument("--echo", action="store_true", help="the responder echoes every byte")
    parser.add_argument("--update", action="store_true", help="write the expected texts")
    args = parser.parse_args()
    pelnor = os.path.abspath(args.pelnor)

    tmp = tempfile.mkdtemp(prefix="pelnor-e2e-")
    socat = None
    stop = threading.Event()
    thread = None
    try:
        for name in os.listdir(args.examples):
            shutil.copy(os.path.join(args.examples, name), tmp)
        device = "loop"
        if args.device == "responder":
            socat, device, far = start_pty_pair(tmp)
            port = serial.Serial(far, 9600, timeout=0.05)
            thread = threading.Thread(target=responder.serve,
                                      args=(port, args.echo, args.nak_first, stop), daemon=True)
            thread.start()
        prefix = os.path.join(tmp, "out")
        run = subprocess.run([pelnor, "--run", args.example + ".seq", "--port", f"1={device}",
                              "--save", prefix, "--limit", "30"],
                             cwd=tmp, capture_output=True, timeout=60)
        if run.returncode != 0:
            print(run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace"))
            print(f"exit status {run.returncode}")
            return 1
        failed = False
        for ext in ("snd", "rcv", "log"):
            got = read_data_file(f"{prefix}.{ext}")
            want_path = os.path.join(args.expected, f"{args.example}.{ext}.txt")
            if args.update:
                with open(want_path, "w", encoding="utf-8") as f:
                    f.write("\n".join(got))
                continue
            with open(want_path, encoding="utf-8") as f:
                want = f.read().split("\n")
            if got != want:
                failed = True
                print(f"--- {ext} differs; got:")
                print("\n".join(got))
        return 1 if failed else 0
    finally:
        stop.set()
        if thread:
            thread.join(1)
        if socat:
            socat.terminate()
            socat.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
