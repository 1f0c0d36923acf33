#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Runs every example of the help pages headless against the built-in
loopback device and fails when one of them stops with an error, writes an
error line or finds a BCC that does not match.

usage: run_help_examples.py PELNOR_BINARY HELP_DIR
"""
import concurrent.futures
import html
import os
import re
import subprocess
import sys
import tempfile

# The program's error texts: bracketed, or the two buffer-file failures.
ERROR_LINE = re.compile(r"【[^】]*エラー[^】]*】|\((?:RBUFF|SBUFF)_FILE\)エラー")
# Lines the examples produce on purpose: deleting a file that is not there yet.
EXPECTED = ("【ファイル削除(DELFILE)エラー[2]】",)
LIMIT_SECONDS = "3"


def examples(help_dir):
    for name in sorted(os.listdir(help_dir)):
        if not name.endswith(".html"):
            continue
        with open(os.path.join(help_dir, name), encoding="utf-8") as f:
            text = f.read()
        for i, block in enumerate(re.findall(r'<pre class="example">(.*?)</pre>', text, re.S)):
            yield f"{name} #{i + 1}", html.unescape(block)


def run(binary, work, label, source):
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "example.seq")
    with open(path, "wb") as f:
        f.write(source.replace("\n", "\r\n").encode("cp932"))
    result = subprocess.run(
        [binary, "--run", path, "--port", "1=loop", "--port", "2=loop", "--limit", LIMIT_SECONDS,
         "--answer", "yes"],
        cwd=folder, capture_output=True, timeout=60)
    out = result.stdout.decode("utf-8", "replace")
    problems = []
    if result.returncode not in (0, 3):  # reached the end, or still waiting at the limit
        problems.append(f"exit status {result.returncode}: {result.stderr.decode('utf-8', 'replace')}")
    for line in out.splitlines():
        error = ERROR_LINE.search(line)
        if (error and error.group(0) not in EXPECTED) or "不一致" in line:
            problems.append(line)
    return label, problems


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    binary, help_dir = os.path.abspath(argv[1]), argv[2]
    failed = 0
    count = 0
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=32) as pool:
        jobs = [pool.submit(run, binary, work, label, source)
                for label, source in examples(help_dir)]
        for job in jobs:
            label, problems = job.result()
            count += 1
            if problems:
                failed += 1
                print(f"FAIL {label}")
                for p in problems:
                    print(f"    {p}")
    print(f"{count} examples run, {failed} failed")
    return 1 if failed or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
