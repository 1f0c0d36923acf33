#!/usr/bin/python3
"""The headless runner's command line: exit statuses, live output, --answer,
--limit, and Ctrl+C (SIGINT) stopping the run with the --save files written."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"


def write_seq(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("cp932"))
    return path


class RunnerCli(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_pelnor(self, *args, timeout=20):
        return subprocess.run([PELNOR, "--run", *args], cwd=self.dir, capture_output=True,
                              timeout=timeout)

    def test_exit_statuses(self):
        cases = [
            ("end", "%終わり\nEND\n", [], 0),
            ("compile_error", "GOTO(\"NOWHERE\")\n", [], 1),
            ("limit", ":A\nSLEEP(0)\nGOTO(\"A\")\n", ["--limit", "0.3"], 3),
            ("fatal", "RET\n", [], 4),
        ]
        for name, text, extra, status in cases:
            with self.subTest(name):
                seq = write_seq(self.dir, name + ".seq", text)
                self.assertEqual(self.run_pelnor(seq, *extra).returncode, status)

    def test_usage_and_file_errors_give_two(self):
        seq = write_seq(self.dir, "ok.seq", "END\n")
        for args in (["missing.seq"], [seq, "--answer", "maybe"], [seq, "--port", "x"],
                     [seq, "--bogus"], [seq, "--limit", "nan"], [seq, "--limit", "inf"], []):
            with self.subTest(args=args):
                self.assertEqual(self.run_pelnor(*args).returncode, 2)

    def test_live_output_prefixes_and_fatal_message_on_stderr(self):
        seq = write_seq(self.dir, "io.seq",
                        "OPEN\nSENDS(\"AB\")\nRECEZ(2)\n%ログ\nRET\n")
        run = self.run_pelnor(seq, "--port", "1=loop")
        self.assertEqual(run.returncode, 4)
        out = run.stdout.decode("utf-8").splitlines()
        kinds = [line[:4] for line in out]
        self.assertEqual(kinds, ["SND ", "SND ", "RCV ", "RCV ", "LOG ", "LOG "])
        self.assertTrue(out[0].endswith("0x41(A)     0x42(B)  "))
        self.assertTrue(out[5].endswith("【スタックエラー】"))
        self.assertEqual(run.stderr.decode("utf-8").strip(), "戻り先がありません。（スタックエラー）")

    def test_answer_decides_mbox_yn(self):
        seq = write_seq(self.dir, "ask.seq",
                        "MBOX_YN(\"続けますか\")\nIF_MBOX(\"YES\", \"\")\n%いいえ\nEND\n:YES\n%はい\n")
        for answer, log in (("yes", "はい"), ("no", "いいえ")):
            with self.subTest(answer):
                run = self.run_pelnor(seq, "--answer", answer)
                self.assertEqual(run.returncode, 0)
                self.assertTrue(run.stdout.decode("utf-8").splitlines()[-1].endswith(log))

    def test_sigint_stops_the_run_and_the_files_are_saved(self):
        seq = write_seq(self.dir, "loop.seq", "%始まり\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        proc = subprocess.Popen([PELNOR, "--run", seq, "--save", "out"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()  # the run has started
        proc.send_signal(signal.SIGINT)
        proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 130)
        with open(os.path.join(self.dir, "out.log"), "rb") as f:
            raw = f.read()
        self.assertTrue(raw.endswith("始まり\r\n\x1a".encode("cp932")))
        for ext in ("snd", "rcv"):
            with open(os.path.join(self.dir, "out." + ext), "rb") as f:
                self.assertEqual(f.read(), b"\x1a")


    def test_second_sigint_ends_a_run_held_in_a_write(self):
        # A pty pair whose far end nobody reads holds the write off.
        a, b = os.path.join(self.dir, "a"), os.path.join(self.dir, "b")
        pair = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if os.path.exists(a) and os.path.exists(b):
                    break
                time.sleep(0.02)
            with open(os.path.join(self.dir, "big.bin"), "wb") as f:
                f.write(bytes(range(256)) * 1000)
            seq = write_seq(self.dir, "held.seq",
                            "BAUD(110)\nOPEN\n%送信\nSENDF(\"big.bin\", 1, 256000)\nEND\n")
            proc = subprocess.Popen([PELNOR, "--run", seq, "--port", f"1={a}"], cwd=self.dir,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            proc.stdout.readline()  # the run has started
            time.sleep(1.0)  # the write is held by now
            proc.send_signal(signal.SIGINT)
            time.sleep(0.3)
            started = time.monotonic()
            proc.send_signal(signal.SIGINT)
            proc.communicate(timeout=10)
            self.assertEqual(proc.returncode, 130)
            self.assertLess(time.monotonic() - started, 2.0)
        finally:
            pair.kill()
            pair.wait()

if __name__ == "__main__":
    unittest.main()
