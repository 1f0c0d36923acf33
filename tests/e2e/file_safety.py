#!/usr/bin/python3
"""Files pelnor reads and writes, end to end, against hostile file kinds.

Reading: every command and device that reads a file the user names (a
sequence for --check and --run, a journal for --timeline and replay:, the
profile, a file statement's file) against a regular file, an empty one, FIFOs
with and without a writer, /dev/zero, /dev/null, a directory, a dangling link,
links to each of these and an unreadable file: each ends at once with the
documented status and a message naming the file and what it is. Run as an
unprivileged user when the test runs as root, so that "unreadable" means it.

Writing (as root only): an unprivileged user plants links to root's files, to
their own files and to nowhere, FIFOs and directories where each output option
writes, in a sticky shared folder and in their own folder; every output is
refused (exit 2) without hanging, and no file of another owner changes. A
small tmpfs at several fill levels shows that a full disk fails an output
clearly and keeps the earlier file whole.

A journal whose stamps jump millennia is replayed with its pause cut (and
logged) and drawn at once. Standard output set non-blocking and read slowly
gets every byte.
Usage: file_safety.py PELNOR"""
import fcntl
import os
import pwd
import stat
import subprocess
import sys
import tempfile
import time
import unittest

PELNOR = None
AS_USER = False  # the reading table runs as USER (set in main)
USER = "pelnor-probe"  # made by scripts/setup.sh, or here when missing
IS_ROOT = os.geteuid() == 0
JOURNAL = ("2026-12-18T15:36:39.123456+09:00 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 "
           "rts=1 xon=0 xoff=0 device=loop\n"
           "2026-12-18T15:36:39.123520+09:00 TX 41\n"
           "2026-12-18T15:36:39.141007+09:00 RX 41\n"
           "2026-12-18T15:36:40.002311+09:00 CLOSE COM1\n")
HANG_SLACK = 1.0  # seconds over a run on a regular file: a refusal is at once


def read_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def count_lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def seq_bytes(text):
    return text.replace("\n", "\r\n").encode("cp932")


def probe_user():
    """The unprivileged user's (uid, gid), created when missing (root only)."""
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                        "/usr/sbin/nologin", USER], check=True)
        entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


def user_can_run():
    """Whether the unprivileged user reaches the program (a checkout under
    /root does not let them): then the reading table runs as that user."""
    if not IS_ROOT:
        return False
    probe_user()
    return subprocess.run(["runuser", "-u", USER, "--", "test", "-x", PELNOR]).returncode == 0


def as_user(argv):
    return ["runuser", "-u", USER, "--", *argv] if AS_USER else argv


def run(argv, cwd, env=None, timeout=30):
    started = time.monotonic()
    r = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, timeout=timeout)
    return (r.returncode, r.stdout.decode("utf-8", "replace"),
            r.stderr.decode("utf-8", "replace"), time.monotonic() - started)


class ReadKinds(unittest.TestCase):
    """Each reader against each kind of file."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        os.chmod(self.dir, 0o755)
        if AS_USER:
            os.chown(self.dir, *probe_user())
        self.env = dict(os.environ, PELNOR_PROFILE=self.put("profile.ini", b""))
        self.fifo_fds = []

    def tearDown(self):
        for fd in self.fifo_fds:
            os.close(fd)
        self.tmp.cleanup()

    def put(self, name, data, mode=0o644):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        if AS_USER:
            os.chown(path, *probe_user())
        return path

    def make_kinds(self, regular):
        """name -> path of each kind, in a folder of their own; regular is the
        content a reader takes."""
        d = tempfile.mkdtemp(dir=self.dir)
        os.chmod(d, 0o755)
        if AS_USER:
            os.chown(d, *probe_user())
        put = lambda name, data, mode=0o644: self.put(os.path.join(d, name), data, mode)
        kinds = {"regular": put("regular", regular), "empty": put("empty", b""),
                 "/dev/zero": "/dev/zero", "/dev/null": "/dev/null"}
        for name in ("fifo", "fifo with a writer"):
            kinds[name] = os.path.join(d, name.replace(" ", "_"))
            os.mkfifo(kinds[name])
        # O_RDWR: a writer that holds the FIFO open without waiting for a reader.
        self.fifo_fds.append(os.open(kinds["fifo with a writer"], os.O_RDWR | os.O_NONBLOCK))
        kinds["directory"] = os.path.join(d, "folder")
        os.mkdir(kinds["directory"])
        if AS_USER or not IS_ROOT:  # root reads any file
            kinds["unreadable"] = put("unreadable", regular, 0o000)
        kinds["dangling link"] = os.path.join(d, "dangling")
        os.symlink(os.path.join(d, "nowhere"), kinds["dangling link"])
        for target in ("regular", "fifo", "/dev/zero", "/dev/null", "directory"):
            link = os.path.join(d, "link_to_" + target.strip("/").replace("/", "_"))
            os.symlink(kinds[target], link)
            kinds["link to " + target] = link
        return kinds

    @staticmethod
    def reason(kind, japanese=False):
        """What the message says of a kind that is refused; None when it is
        read. The replay device gives the system's errors in Japanese."""
        if kind in ("regular", "empty", "link to regular"):
            return None
        if "fifo" in kind:
            return "is a FIFO, not a regular file"
        if "/dev/" in kind:
            return "is a character device, not a regular file"
        if "directory" in kind:
            return "ディレクトリです" if japanese else "Is a directory"
        if kind == "dangling link":
            return "ファイルまたはディレクトリがありません" if japanese else "No such file or directory"
        return "アクセスが拒否されました" if japanese else "Permission denied"

    def check_table(self, regular, reader, status_read, status_refused, japanese=False):
        """reader(path) -> argv; every kind against it."""
        kinds = self.make_kinds(regular)
        reference = None
        for kind in ["regular"] + [k for k in kinds if k != "regular"]:
            path = kinds[kind]
            with self.subTest(kind=kind):
                status, out, err, seconds = run(as_user(reader(path)), self.dir, self.env)
                reference = reference if reference is not None else seconds
                self.assertLess(seconds, reference + HANG_SLACK)
                why = self.reason(kind, japanese)
                self.assertEqual(status, status_refused if why else status_read, out + err)
                if why:
                    self.assertIn(path + ": " + why, err)
                    self.assertNotIn("dialout", err)  # no hint about serial devices

    def seq(self, name, text):
        return self.put(name, seq_bytes(text))

    def test_sequences_of_check_and_run(self):
        good = seq_bytes("OPEN\nEND\n")
        self.check_table(good, lambda p: [PELNOR, "--check", p], 0, 2)
        self.check_table(good, lambda p: [PELNOR, "--run", p, "--port", "1=loop",
                                          "--limit", "10"], 0, 2)

    def test_journals_of_the_timeline(self):
        out = os.path.join(self.dir, "out.svg")
        self.check_table(JOURNAL.encode(), lambda p: [PELNOR, "--timeline", p, out], 0, 2)

    def test_journals_of_replay(self):
        # A journal that cannot be read fails the OPEN, which the sequence sees
        # as any OPEN error, and the run's outcome as a port failure (4); the
        # reason goes to standard error.
        seq = self.seq("replay.seq", "OPEN\nSENDS(\"A\")\nEND\n")
        self.check_table(JOURNAL.encode(), lambda p: [PELNOR, "--run", seq, "--port",
                                                      f"1=replay:{p}", "--limit", "10"], 0, 4,
                         japanese=True)

    def test_the_profile(self):
        seq = self.seq("plain.seq", "END\n")
        kinds = self.make_kinds(b"[x]\n")
        for kind, path in kinds.items():
            with self.subTest(kind=kind):
                env = dict(self.env, PELNOR_PROFILE=path)
                status, out, err, seconds = run(as_user([PELNOR, "--run", seq]), self.dir, env)
                self.assertEqual(status, 0, err)  # the defaults are used
                self.assertLess(seconds, 5)
                why = self.reason(kind)
                if why in ("is a FIFO, not a regular file", "Is a directory") or (
                        why and "device" in why):
                    self.assertIn("is not a regular file; the defaults are used", err)
                elif why == "Permission denied":
                    self.assertIn("cannot be read; the defaults are used", err)
                else:
                    self.assertNotIn("profile", err)

    def test_a_file_statements_file(self):
        kinds = self.make_kinds(b"A")
        for kind, path in kinds.items():
            with self.subTest(kind=kind):
                seq = self.seq("sendf.seq", f"OPEN\nSENDF(\"{path}\", 1, 1)\nEND\n")
                status, out, err, seconds = run(
                    as_user([PELNOR, "--run", seq, "--port", "1=loop"]), self.dir, self.env)
                self.assertEqual(status, 0, err)
                self.assertLess(seconds, 5)
                if kind in ("regular", "link to regular"):
                    self.assertIn("0x41(A)", out)
                elif kind == "empty":
                    self.assertIn("【送信ファイルサイズエラー】", out)
                else:
                    self.assertIn("【送信ファイルエラー】", out)


@unittest.skipUnless(IS_ROOT, "planting another user's links needs root (runuser)")
class PlantedOutputs(unittest.TestCase):
    """Root writes each output where another user planted something."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        base = self.tmp.name
        os.chmod(base, 0o755)
        self.uid, self.gid = probe_user()
        self.sticky = os.path.join(base, "shared")
        os.mkdir(self.sticky)
        os.chmod(self.sticky, 0o1777)
        self.theirs = os.path.join(base, "planter")
        os.mkdir(self.theirs)
        os.chown(self.theirs, self.uid, self.gid)
        self.rootdir = os.path.join(base, "root-only")
        os.mkdir(self.rootdir, 0o700)
        self.root_file = os.path.join(self.rootdir, "precious")
        with open(self.root_file, "w") as f:
            f.write("root's")
        self.own_file = os.path.join(self.theirs, "own")
        self.planter(["sh", "-c", f"echo planter > {self.own_file}"])
        self.seq = os.path.join(base, "ok.seq")
        with open(self.seq, "wb") as f:
            f.write(seq_bytes("OPEN\nSENDS(\"A\")\nRECEZ(1)\nEND\n"))
        self.journal = os.path.join(base, "in.journal")
        with open(self.journal, "w") as f:
            f.write(JOURNAL)
        self.env = dict(os.environ, PELNOR_PROFILE=os.path.join(base, "profile.ini"))

    def tearDown(self):
        self.tmp.cleanup()

    def planter(self, argv):
        subprocess.run(["runuser", "-u", USER, "--", *argv], check=True)

    def plant(self, kind, path):
        if kind == "link to root's file":
            self.planter(["ln", "-s", self.root_file, path])
        elif kind == "link to the planter's file":
            self.planter(["ln", "-s", self.own_file, path])
        elif kind == "dangling link":
            self.planter(["ln", "-s", os.path.join(self.rootdir, "made"), path])
        elif kind == "fifo":
            self.planter(["mkfifo", path])
        elif kind == "directory":
            self.planter(["mkdir", path])

    @staticmethod
    def outputs(journal):
        """name -> (argv for a path, the file at that path is the output)."""
        def run_with(*options):
            return lambda seq, path: [PELNOR, "--run", seq, "--port", "1=loop", "--limit", "10",
                                      *[o.replace("PATH", path) for o in options]]
        return {
            "--save": (run_with("--save", "PATH"), ".log"),
            "--record": (run_with("--record", "PATH"), ""),
            "--junit": (run_with("--junit", "PATH"), ""),
            "--run --timeline": (run_with("--timeline", "PATH"), ""),
            "--timeline": (lambda seq, path: [PELNOR, "--timeline", journal, path], ""),
        }

    def snapshot(self):
        def state(path):
            st = os.lstat(path)
            data = read_text(path) if stat.S_ISREG(st.st_mode) else None
            return st.st_mode, st.st_uid, st.st_mtime_ns, data
        return {p: state(p) for p in (self.root_file, self.own_file)}

    def test_every_output_refuses_what_another_user_planted(self):
        kinds = ["link to root's file", "link to the planter's file", "dangling link", "fifo",
                 "directory"]
        for folder in (self.sticky, self.theirs):
            for option, (argv, suffix) in self.outputs(self.journal).items():
                for kind in kinds:
                    with self.subTest(folder=os.path.basename(folder), option=option,
                                      kind=kind):
                        name = f"{option.strip('-').replace(' --', '-')}-{kinds.index(kind)}"
                        path = os.path.join(folder, name)
                        self.plant(kind, path + suffix)
                        before = self.snapshot()
                        status, out, err, seconds = run(argv(self.seq, path), folder, self.env)
                        self.assertEqual(status, 2, err)
                        self.assertIn(path + suffix, err)
                        self.assertLess(seconds, 5)
                        self.assertEqual(self.snapshot(), before)
                        self.assertFalse(os.path.lexists(os.path.join(self.rootdir, "made")))
                        self.assertEqual(os.lstat(path + suffix).st_uid, self.uid)

    def test_a_link_of_roots_own_is_followed_to_roots_file(self):
        for option, (argv, suffix) in self.outputs(self.journal).items():
            with self.subTest(option=option):
                target = os.path.join(self.rootdir, option.strip("-").replace(" ", "_"))
                path = os.path.join(self.sticky, "mine-" + os.path.basename(target))
                os.symlink(target + suffix, path + suffix)
                with open(target + suffix, "w") as f:
                    f.write("old")
                status, out, err, _ = run(argv(self.seq, path), self.sticky, self.env)
                self.assertEqual(status, 0, err)
                self.assertTrue(os.path.islink(path + suffix))
                self.assertNotEqual(read_text(target + suffix), "old")


@unittest.skipUnless(IS_ROOT, "mounting a tmpfs needs root")
class FullDisk(unittest.TestCase):
    """Outputs on a small tmpfs filled to several levels."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.mnt = os.path.join(self.tmp.name, "mnt")
        os.mkdir(self.mnt)
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", self.mnt],
                               capture_output=True, text=True)
        if mount.returncode != 0:
            self.tmp.cleanup()
            self.skipTest("cannot mount a tmpfs here: " + mount.stderr.strip())
        self.seq = os.path.join(self.tmp.name, "ok.seq")
        with open(self.seq, "wb") as f:
            f.write(seq_bytes("OPEN\nSENDS(\"A\")\nRECEZ(1)\nEND\n"))
        self.journal = os.path.join(self.tmp.name, "in.journal")
        with open(self.journal, "w") as f:
            f.write(JOURNAL)
        self.env = dict(os.environ, PELNOR_PROFILE=os.path.join(self.tmp.name, "p.ini"))

    def tearDown(self):
        subprocess.run(["umount", self.mnt])
        self.tmp.cleanup()

    def fill(self, pages_free):
        """Fills the tmpfs with 4 KB files, then frees pages_free of them."""
        fillers = []
        for n in range(100000):
            path = os.path.join(self.mnt, f"fill{n}")
            try:
                with open(path, "wb") as f:
                    f.write(b"\0" * 4096)
            except OSError:
                if os.path.exists(path):
                    os.unlink(path)
                break
            fillers.append(path)
        for path in fillers[:pages_free]:
            os.unlink(path)

    def test_outputs_fail_clearly_and_keep_the_earlier_file(self):
        outputs = PlantedOutputs.outputs(self.journal)
        for pages_free in (0, 1, 64):
            for option, (argv, suffix) in outputs.items():
                with self.subTest(pages_free=pages_free, option=option):
                    for name in os.listdir(self.mnt):
                        os.unlink(os.path.join(self.mnt, name))
                    path = os.path.join(self.mnt, "out")
                    with open(path + suffix, "w") as f:
                        f.write("old")
                    self.fill(pages_free)
                    status, out, err, _ = run(argv(self.seq, path), self.tmp.name, self.env)
                    data = read_text(path + suffix)
                    if pages_free == 64:
                        self.assertEqual(status, 0, err)
                    if status == 0:
                        self.assertNotEqual(data, "old")
                    elif option == "--record":
                        # Written through: a journal that fills up stops the run (4).
                        self.assertIn(status, (2, 4), err)
                        self.assertIn(path, err)
                    else:
                        self.assertEqual(status, 2, err)
                        self.assertIn(path, err)
                        self.assertEqual(data, "old")
                    leftovers = [n for n in os.listdir(self.mnt) if not n.startswith("fill")
                                 and not n.startswith("out")]
                    temps = [n for n in os.listdir(self.mnt) if n.startswith("out") and
                             len(n.split(".")[-1]) == 6 and n != "out" + suffix]
                    self.assertEqual(leftovers + temps, [])
                    if pages_free == 0 and option != "--record":
                        # (the journal empties the old file first, which frees its page)
                        self.assertNotEqual(status, 0)


class FarOffStamps(unittest.TestCase):
    """A journal whose stamps jump millennia: replay cuts the pause to its
    bound and says so in the log; the timeline draws it as it draws a second."""

    def test_a_pause_of_millennia(self):
        with tempfile.TemporaryDirectory() as tmp:
            journal = os.path.join(tmp, "far.journal")
            with open(journal, "w") as f:
                f.write(JOURNAL.replace("2026-12-18T15:36:39.141007", "9026-12-18T15:36:39.141007")
                        .replace("2026-12-18T15:36:40", "9026-12-18T15:36:40"))
            seq = os.path.join(tmp, "far.seq")
            with open(seq, "wb") as f:
                f.write(seq_bytes("OPEN\nSENDS(\"A\")\nRECEZ(1)\nEND\n"))
            status, out, err, seconds = run([PELNOR, "--run", seq, "--port", f"1=replay:{journal}",
                                             "--limit", "1"], tmp)
            self.assertEqual(status, 3, err)  # the answer would come in an hour
            self.assertIn("【リプレイ】3600 秒を超える待ちは 3600 秒に縮めます: ジャーナル 3 行目の前", out)
            status, out, err, seconds = run([PELNOR, "--timeline", journal,
                                             os.path.join(tmp, "far.svg")], tmp)
            self.assertEqual(status, 0, err)
            self.assertLess(seconds, 5)


class SlowStandardOutput(unittest.TestCase):
    """A non-blocking pipe as standard output, read slowly."""

    def test_every_byte_arrives(self):
        with tempfile.TemporaryDirectory() as tmp:
            seq = os.path.join(tmp, "many.seq")
            with open(seq, "wb") as f:
                f.write(seq_bytes("OPEN\nLOOP(3000)\nSENDS(\"0123456789\")\nRECEZ(10)\n"
                                  "LOOP_END\nEND\n"))
            long_seq = os.path.join(tmp, "long.seq")
            with open(long_seq, "wb") as f:
                f.write(seq_bytes("OPEN\n" + "SENDS(\"0123456789\")\n" * 3000 + "END\n"))
            cases = {"--run": [PELNOR, "--run", seq, "--port", "1=loop"],
                     "--check --dump": [PELNOR, "--check", "--dump", long_seq]}
            for name, argv in cases.items():
                with self.subTest(command=name):
                    with open(os.path.join(tmp, "ref"), "wb") as ref:
                        subprocess.run(argv, stdout=ref, check=name != "--run" or None,
                                       cwd=tmp)
                    want = count_lines(os.path.join(tmp, "ref"))
                    self.assertGreater(os.path.getsize(os.path.join(tmp, "ref")), 1 << 16)
                    r, w = os.pipe()
                    fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
                    proc = subprocess.Popen(argv, stdout=w, stderr=subprocess.PIPE, cwd=tmp)
                    os.close(w)
                    got = b""
                    time.sleep(0.3)  # the pipe fills before anyone reads
                    while True:
                        chunk = os.read(r, 4096)
                        if not chunk:
                            break
                        got += chunk
                        time.sleep(0.001)
                    os.close(r)
                    err = proc.stderr.read().decode()
                    proc.stderr.close()
                    self.assertEqual(proc.wait(), 0, err)
                    self.assertNotIn("temporarily unavailable", err)
                    self.assertEqual(got.count(b"\n"), want)


if __name__ == "__main__":
    PELNOR = os.path.abspath(sys.argv.pop(1))
    AS_USER = user_can_run()
    if IS_ROOT and not AS_USER:
        print(f"file_safety: {USER} cannot run {PELNOR}; the reading table runs as root, "
              "without the unreadable file", file=sys.stderr)
    unittest.main()
