#!/usr/bin/python3
"""The pelnor command line end to end: the option conventions, exit statuses,
live output, --answer, --limit, the stopping signals with the --save files
written, a closed or full output, series of runs with their JUnit report,
--list-ports and the usb: device form over a made-up device tree, and the
start of the desktop program."""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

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

    def assertValidReport(self, path):
        schema = os.path.join(os.path.dirname(os.path.abspath(__file__)), "junit.xsd")
        check = subprocess.run(["xmllint", "--noout", "--schema", schema, path],
                               capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)

    def pty_pair(self):
        """Two linked pseudo terminals (socat), gone with the test; the socat
        process is self.pair, for a test whose far end goes away."""
        a, b = os.path.join(self.dir, "a"), os.path.join(self.dir, "b")
        pair = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (pair.kill(), pair.wait()))
        self.pair = pair
        for _ in range(200):
            if os.path.exists(a) and os.path.exists(b):
                break
            time.sleep(0.02)
        return a, b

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

    def test_trace_shows_the_path_of_the_run_on_stderr(self):
        # A loop taken twice, a subroutine, a comment and a label stepped over.
        seq = write_seq(self.dir, "path.seq",
                        "LOOP(2)\n* 数える\n%回\nLOOP_END\nCALL(\"SUB\")\nEND\n"
                        ":SUB\nSLEEP(1)\nRET\n")
        run = self.run_pelnor(seq, "--trace")
        self.assertEqual(run.returncode, 0)
        trace = [line.split(" ", 2) for line in run.stderr.decode("utf-8").splitlines()]
        self.assertTrue(all(t[0] == "TRACE" for t in trace), trace)
        self.assertEqual([t[2] for t in trace],
                         ["1: LOOP(2)", "3: %回", "4: LOOP_END", "3: %回", "4: LOOP_END",
                          "5: CALL(\"SUB\")", "8: SLEEP(1)", "9: RET", "6: END"])
        times = [int(t[1]) for t in trace]
        self.assertEqual(times, sorted(times))
        self.assertGreaterEqual(times[-2] - times[-3], 900_000)  # the second of SLEEP(1)
        self.assertEqual(self.run_pelnor(seq).stderr, b"")  # no trace without the option

    def test_no_two_statements_of_normal_mode_start_within_a_tick(self):
        # 300 statements on the tick: a late timer may delay a statement, but
        # never lets it follow the one before sooner than 0.9 ms. A slow
        # machine only makes the gaps longer.
        seq = write_seq(self.dir, "gaps.seq", "LOOP(150)\n%a\nLOOP_END\nEND\n")
        run = self.run_pelnor(seq, "--trace", timeout=60)
        self.assertEqual(run.returncode, 0)
        times = [int(line.split(" ", 2)[1]) for line in run.stderr.decode("utf-8").splitlines()]
        self.assertEqual(len(times), 302)
        gaps = [b - a for a, b in zip(times, times[1:])]
        self.assertGreaterEqual(min(gaps), 900, sorted(gaps)[:10])

    def test_answer_decides_mbox_yn(self):
        seq = write_seq(self.dir, "ask.seq",
                        "MBOX_YN(\"続けますか\")\nIF_MBOX(\"YES\", \"\")\n%いいえ\nEND\n:YES\n%はい\n")
        for answer, log in (("yes", "はい"), ("no", "いいえ")):
            with self.subTest(answer):
                run = self.run_pelnor(seq, "--answer", answer)
                self.assertEqual(run.returncode, 0)
                self.assertTrue(run.stdout.decode("utf-8").splitlines()[-1].endswith(log))

    def test_stopping_signals_end_the_run_with_the_files_saved(self):
        seq = write_seq(self.dir, "loop.seq", "%始まり\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(sig.name):
                prefix = "out_" + sig.name
                proc = subprocess.Popen([PELNOR, "--run", seq, "--save", prefix], cwd=self.dir,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                proc.stdout.readline()  # the run has started
                proc.send_signal(sig)
                proc.communicate(timeout=10)
                self.assertEqual(proc.returncode, status)
                with open(os.path.join(self.dir, prefix + ".log"), "rb") as f:
                    raw = f.read()
                self.assertTrue(raw.endswith("始まり\r\n\x1a".encode("cp932")))
                for ext in ("snd", "rcv"):
                    with open(os.path.join(self.dir, prefix + "." + ext), "rb") as f:
                        self.assertEqual(f.read(), b"\x1a")

    def test_option_conventions(self):
        seq = write_seq(self.dir, "ok.seq", "END\n")
        dash = write_seq(self.dir, "-dash.seq", "END\n")
        cases = [
            (["--run", "--limit=5", seq], 0, ""),
            (["--run", "--limit", "5", seq], 0, ""),
            (["--run", seq, "--answer=yes"], 0, ""),
            (["--run", "--", "-dash.seq"], 0, ""),
            (["--run", "--", "--limit"], 2, "--limit: "),  # a file of that name, not found
            (["--run", seq, "--bogus"], 2, "unknown option --bogus"),
            (["--run", seq, "--bogus=1"], 2, "unknown option --bogus"),
            (["--run", seq, "--limit"], 2, "option --limit needs a value"),
            (["--run", seq, "--limit=0"], 2, "option --limit takes a positive number"),
            (["--run", seq, "--dump"], 2, "option --dump belongs to --check"),
            (["--run", "--check", seq], 2, "do not go together"),
            (["--run"], 2, "--run needs a sequence file"),
            (["--run", seq, "--junit", "/nonexistent/r.xml"], 2, "cannot write /nonexistent/r.xml"),
            (["-q"], 2, "unknown option -q"),
            (["--frobnicate", seq], 2, "unknown option --frobnicate"),
        ]
        self.assertTrue(os.path.exists(dash))
        for args, status, err in cases:
            with self.subTest(args=args):
                run = subprocess.run([PELNOR, *args], cwd=self.dir, capture_output=True, timeout=20)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(err, run.stderr.decode("utf-8"))
        for args in (["-h"], ["--help"], ["--run", seq, "--help"]):
            with self.subTest(args=args):
                run = subprocess.run([PELNOR, *args], capture_output=True, timeout=20)
                self.assertEqual(run.returncode, 0)
                self.assertTrue(run.stdout.startswith(b"Usage:"))
        for args in (["-V"], ["--version"]):
            run = subprocess.run([PELNOR, *args], capture_output=True, timeout=20)
            self.assertEqual(run.returncode, 0)
            self.assertRegex(run.stdout.decode(), r"^pelnor \d+\.\d+\.\d+\n$")

    def test_closed_output_pipe_lets_the_run_finish(self):
        # Output goes on after the reader has gone, then END.
        seq = write_seq(self.dir, "talk.seq",
                        "%始まり\nSLEEP(1)\nLOOP(200)\n%行\nLOOP_END\n%終わり\nEND\n")
        proc = subprocess.Popen([PELNOR, "--run", seq, "--save", "out"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()
        proc.stdout.close()
        err = proc.stderr.read()
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(err, b"")
        with open(os.path.join(self.dir, "out.log"), "rb") as f:
            self.assertTrue(f.read().endswith("終わり\r\n\x1a".encode("cp932")))

    def test_output_that_cannot_be_written_is_an_error(self):
        seq = write_seq(self.dir, "ok.seq", "%ログ\nEND\n")
        for args in (["--run", seq, "--save", "out"], ["--help"], ["--version"],
                     ["--check", "--dump", seq]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                run = subprocess.run([PELNOR, *args], cwd=self.dir, stdout=full,
                                     stderr=subprocess.PIPE, timeout=20)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("cannot write the output: No space left on device",
                              run.stderr.decode("utf-8"))
        # The run itself went on: its files are there.
        self.assertTrue(os.path.exists(os.path.join(self.dir, "out.log")))

    def test_series_of_runs_with_a_junit_report(self):
        passing = write_seq(self.dir, "pass.seq", "%通過\nEND\n")
        compile_error = write_seq(self.dir, "compile.seq", "%x\nGOTO(\"NOWHERE\")\n")
        fatal = write_seq(self.dir, "fatal.seq", "%戻り<&>\nRET\n")
        run = self.run_pelnor(passing, compile_error, fatal, "--save", "res", "--junit",
                              "report.xml")
        self.assertEqual(run.returncode, 4)  # the highest: fatal (4) over compile error (1)
        report = os.path.join(self.dir, "report.xml")
        self.assertValidReport(report)
        root = ET.parse(report).getroot()
        self.assertEqual(root.tag, "testsuites")
        suite = root.find("testsuite")
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors")),
                         ("3", "2", "0"))
        cases = suite.findall("testcase")
        self.assertEqual([c.get("name") for c in cases], [passing, compile_error, fatal])
        for c in cases:
            self.assertGreaterEqual(float(c.get("time")), 0.0)
        self.assertIsNone(cases[0].find("failure"))
        self.assertIn("通過", cases[0].find("system-out").text)
        failure = cases[1].find("failure")
        self.assertEqual(failure.get("type"), "compile")
        self.assertEqual(failure.get("message"), "ラベルが定義されていません。\n【2:行目】")
        self.assertEqual(cases[2].find("failure").get("message"),
                         "戻り先がありません。（スタックエラー）")
        self.assertIn("戻り<&>", cases[2].find("system-out").text)
        # Each file its own --save files; the one that did not compile saved nothing.
        saved = sorted(f for f in os.listdir(self.dir) if f.startswith("res-"))
        self.assertEqual(saved, ["res-fatal.log", "res-fatal.rcv", "res-fatal.snd",
                                 "res-pass.log", "res-pass.rcv", "res-pass.snd"])

    def test_a_port_that_cannot_be_opened_fails_the_run(self):
        # The equipment unplugged: the sequence goes on to END without IF_ERR(,
        # but the outcome is a port failure.
        seq = write_seq(self.dir, "unplugged.seq", "OPEN\nSENDS(\"A\")\n%続き\nEND\n")
        missing = os.path.join(self.dir, "ttyUSB-unplugged")
        run = self.run_pelnor(seq, "--port", f"1={missing}", "--junit", "r.xml")
        self.assertEqual(run.returncode, 4, run.stderr)
        self.assertIn("続き", run.stdout.decode("utf-8"))  # the run itself went on
        report = os.path.join(self.dir, "r.xml")
        self.assertValidReport(report)
        failure = ET.parse(report).getroot().find("testsuite/testcase/failure")
        self.assertIsNotNone(failure)
        self.assertEqual((failure.get("type"), failure.get("message")),
                         ("fatal", "the port could not be opened"))
        # Opened, then opened again: the second OPEN's error is the sequence's own.
        a, _ = self.pty_pair()
        twice = write_seq(self.dir, "twice.seq", "OPEN\nOPEN\nEND\n")
        self.assertEqual(self.run_pelnor(twice, "--port", f"1={a}").returncode, 0)

    def test_series_statuses_and_fresh_state(self):
        end = write_seq(self.dir, "end.seq", "END\n")
        limit = write_seq(self.dir, "limit.seq", ":A\nSLEEP(0)\nGOTO(\"A\")\n")
        for files, status in (([end, end], 0), ([end, limit], 3), ([limit, end], 3)):
            with self.subTest(files=files):
                self.assertEqual(self.run_pelnor(*files, "--limit", "0.3").returncode, status)
        # The first run leaves its port open at END; the next opens the same tty.
        a, _ = self.pty_pair()
        open_only = write_seq(self.dir, "open.seq", "OPEN\nEND\n")
        run = self.run_pelnor(open_only, open_only, "--port", f"1={a}")
        self.assertEqual(run.returncode, 0, run.stderr)
        # Two files of one name would write the same --save files.
        os.mkdir(os.path.join(self.dir, "sub"))
        other = write_seq(os.path.join(self.dir, "sub"), "end.seq", "END\n")
        run = self.run_pelnor(end, other, "--save", "x")
        self.assertEqual(run.returncode, 2)
        self.assertIn("named end", run.stderr.decode("utf-8"))

    def test_signal_ends_a_series_and_the_report_says_so(self):
        loop = write_seq(self.dir, "loop.seq", "%始まり\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        end = write_seq(self.dir, "end.seq", "END\n")
        proc = subprocess.Popen([PELNOR, "--run", loop, end, "--junit", "r.xml"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 143)
        self.assertValidReport(os.path.join(self.dir, "r.xml"))
        cases = ET.parse(os.path.join(self.dir, "r.xml")).getroot().iter("testcase")
        first, second = list(cases)
        self.assertEqual(first.find("failure").get("message"), "stopped by SIGTERM")
        self.assertIsNotNone(second.find("skipped"))

    def test_report_names_a_port_failure_and_the_limit(self):
        a, _ = self.pty_pair()
        hang = write_seq(self.dir, "hang.seq", "OPEN\n%開いた\n:A\nSLEEP(0)\nGOTO(\"A\")\n")
        limit = write_seq(self.dir, "limit.seq", ":A\nSLEEP(0)\nGOTO(\"A\")\n")
        proc = subprocess.Popen([PELNOR, "--run", hang, limit, "--port", f"1={a}", "--limit",
                                 "2", "--junit", "r.xml"], cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        proc.stdout.readline()  # the port is open
        self.pair.kill()  # the far end goes: a port failure
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 4)
        report = os.path.join(self.dir, "r.xml")
        self.assertValidReport(report)
        failures = [(c.find("failure").get("type"), c.find("failure").get("message"))
                    for c in ET.parse(report).getroot().iter("testcase")]
        self.assertEqual(failures, [("fatal", "通信ポートでエラーです。"),
                                    ("limit", "stopped by --limit after 2 s")])

    def make_device_tree(self, tty_target):
        """A made-up /sys and /dev: an FTDI adapter whose node links to tty_target."""
        root = os.path.join(self.dir, "root")
        usb = os.path.join(root, "sys/devices/usb1/1-2")
        port = os.path.join(usb, "1-2:1.0/ttyUSB0")
        os.makedirs(port)
        for name, value in (("idVendor", "0403"), ("idProduct", "6001"), ("serial", "A1B2"),
                            ("manufacturer", "FTDI"), ("product", "FT232R USB UART")):
            with open(os.path.join(usb, name), "w") as f:
                f.write(value + "\n")
        driver = os.path.join(root, "sys/bus/usb-serial/drivers/ftdi_sio")
        os.makedirs(driver)
        os.symlink(driver, os.path.join(port, "driver"))
        os.makedirs(os.path.join(root, "sys/class/tty/ttyUSB0"))
        os.symlink(port, os.path.join(root, "sys/class/tty/ttyUSB0/device"))
        os.makedirs(os.path.join(root, "sys/class/tty/tty1"))  # a console: no device
        os.makedirs(os.path.join(root, "dev/serial/by-id"))
        os.symlink("../../ttyUSB0", os.path.join(root, "dev/serial/by-id/usb-FTDI_A1B2-if00-port0"))
        os.symlink(tty_target, os.path.join(root, "dev/ttyUSB0"))
        return root

    def test_list_ports_and_a_port_chosen_by_usb_identity(self):
        a, b = self.pty_pair()
        env = dict(os.environ, PELNOR_DEVICE_ROOT=self.make_device_tree(a))
        run = subprocess.run([PELNOR, "--list-ports"], env=env, capture_output=True, timeout=20)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.decode(),
                         "/dev/serial/by-id/usb-FTDI_A1B2-if00-port0\t/dev/ttyUSB0\tftdi_sio\t"
                         "0403:6001\tA1B2\n")
        # A serial number is what the adapter says: its control characters stay out of the fields.
        usb = os.path.join(env["PELNOR_DEVICE_ROOT"], "sys/devices/usb1/1-2")
        with open(os.path.join(usb, "serial"), "w") as f:
            f.write("A1\tB2\x1b[2J\n")
        run = subprocess.run([PELNOR, "--list-ports"], env=env, capture_output=True, timeout=20)
        self.assertEqual(run.stdout.decode().split("\t")[3:], ["0403:6001", "A1?B2?[2J\n"])
        with open(os.path.join(usb, "serial"), "w") as f:
            f.write("A1B2\n")
        seq = write_seq(self.dir, "hi.seq", "OPEN\nSENDS(\"HI\")\nSLEEP(1)\nEND\n")
        with open(b, "rb", buffering=0) as far:
            os.set_blocking(far.fileno(), True)
            run = subprocess.run([PELNOR, "--run", seq, "--port", "1=usb:0403:6001:A1B2"],
                                 env=env, cwd=self.dir, capture_output=True, timeout=20)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(far.read(2), b"HI")
        for identity in ("0403:6001:ZZZZ", "0403:6002"):  # no such adapter: ENOENT
            with self.subTest(identity):
                run = subprocess.run([PELNOR, "--run", seq, "--port", "1=usb:" + identity],
                                     env=env, cwd=self.dir, capture_output=True, timeout=20)
                self.assertIn("OPEN)エラー[2]】", run.stdout.decode("utf-8"))

    def test_desktop_program_takes_the_process_over(self):
        seq = write_seq(self.dir, "ok.seq", "END\n")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", PELNOR_PROFILE=os.path.join(self.dir, "p.ini"))
        proc = subprocess.Popen([PELNOR, seq], env=env, cwd=self.dir, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            exe, args = "", []
            # The new program's exe shows a moment before its arguments do.
            for _ in range(250):
                exe = os.path.basename(os.readlink(f"/proc/{proc.pid}/exe"))
                with open(f"/proc/{proc.pid}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")
                if exe == "pelnor-desktop" and len(args) > 1:
                    break
                time.sleep(0.02)
            self.assertEqual(exe, "pelnor-desktop")
            self.assertEqual(args[1], seq.encode())
        finally:
            proc.kill()
            proc.wait()
        run = subprocess.run([PELNOR, seq, seq], capture_output=True, timeout=20)
        self.assertEqual(run.returncode, 2)
        self.assertIn("the desktop program opens one file", run.stderr.decode())

    def test_output_is_written_while_the_run_waits(self):
        # Standard output is buffered, but a line does not wait for the run's end.
        seq = write_seq(self.dir, "wait.seq", "%待つ\nSLEEP(60)\nEND\n")
        proc = subprocess.Popen([PELNOR, "--run", seq], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            ready, _, _ = select.select([proc.stdout], [], [], 5.0)
            self.assertTrue(ready, "no output within 5 s of a run that sleeps")
            line = proc.stdout.readline().decode("utf-8")
            self.assertTrue(line.startswith("LOG ") and line.rstrip("\n").endswith("待つ"), line)
            self.assertIsNone(proc.poll())
        finally:
            proc.send_signal(signal.SIGINT)
            proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 130)

    def test_a_helper_program_is_never_taken_from_the_current_folder(self):
        # Without /proc pelnor cannot know its folder: it must refuse, not run ./pelnor-run.
        fake = os.path.join(self.dir, "pelnor-run")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\necho FAKE\n")
        os.chmod(fake, 0o755)
        seq = write_seq(self.dir, "ok.seq", "END\n")
        run = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                              'mount -t tmpfs none /proc && exec "$0" --run "$1"', PELNOR, seq],
                             cwd=self.dir, capture_output=True, timeout=20)
        if b"unshare:" in run.stderr or b"mount:" in run.stderr:
            self.skipTest("no mount namespace here: " + run.stderr.decode())
        self.assertNotIn(b"FAKE", run.stdout)
        self.assertEqual(run.returncode, 127)
        self.assertIn("cannot start pelnor-run", run.stderr.decode())

    def test_second_sigint_ends_a_run_held_in_a_write(self):
        # A pty pair whose far end nobody reads holds the write off.
        a, b = os.path.join(self.dir, "a"), os.path.join(self.dir, "b")
        pair = subprocess.Popen(["socat", f"pty,raw,echo=0,link={a}", f"pty,raw,echo=0,link={b}"],
                                stderr=subprocess.DEVNULL)
        try:
            # socat may be slow to make its links on a loaded machine; a port
            # that is not there would fail the OPEN, and that the run (4).
            for _ in range(500):
                if os.path.exists(a) and os.path.exists(b):
                    break
                time.sleep(0.02)
            self.assertTrue(os.path.exists(a) and os.path.exists(b))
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
