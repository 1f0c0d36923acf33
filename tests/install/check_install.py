#!/usr/bin/python3
"""A DESTDIR installation and the Debian package of the build: every file a
desktop installation needs is there and passes its own validator."""
import glob
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.path.abspath(sys.argv.pop(1))
SYNTAX_TOOL = os.path.abspath(sys.argv.pop(1))
APP_ID = "org.pelnor.Pelnor"


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dest = cls.tmp.name
        done = run("cmake", "--install", BUILD, "--prefix", "/usr",
                   env=dict(os.environ, DESTDIR=cls.dest))
        assert done.returncode == 0, done.stderr
        cls.usr = os.path.join(cls.dest, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, relative):
        p = os.path.join(self.usr, relative)
        self.assertTrue(os.path.exists(p), relative)
        return p

    def test_programs_and_the_libraries_they_load(self):
        # pelnor itself (--check, --list-ports) loads no Qt; the headless runner Qt Core only.
        self.assertNotIn("libQt6", run("ldd", self.path("bin/pelnor")).stdout)
        runner = run("ldd", self.path("libexec/pelnor/pelnor-run")).stdout
        self.assertIn("libQt6Core", runner)
        for gui in ("libQt6Gui", "libQt6Widgets", "libQt6PrintSupport"):
            self.assertNotIn(gui, runner)
        self.assertTrue(os.access(self.path("libexec/pelnor/pelnor-desktop"), os.X_OK))
        self.assertTrue(os.path.exists(self.path("share/pelnor/help")))
        # Wireshark finds the capture sources in its own extcap folder.
        extcap = self.path("lib/x86_64-linux-gnu/wireshark/extcap/pelnor-extcap")
        listed = run(extcap, "--extcap-interfaces").stdout
        self.assertIn("{value=pelnor-tap}", listed)
        self.assertNotIn("libQt6", run("ldd", extcap).stdout)
        self.assertIn("file:///", listed)
        # It starts the installed pelnor for a live source: a run on the loopback port.
        with tempfile.TemporaryDirectory() as work:
            seq, out = os.path.join(work, "a.seq"), os.path.join(work, "out.pcapng")
            with open(seq, "wb") as f:
                f.write(b"PORT(1)\r\nOPEN\r\nSENDX(\"4142\")\r\nCLOSE\r\nEND\r\n")
            open(out, "wb").close()
            done = run(extcap, "--extcap-interface", "pelnor-run", "--capture", "--fifo", out,
                       "--port", "loop", "--sequence", seq, cwd=work)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                captured = f.read()
            self.assertTrue(captured.startswith(b"\x0a\x0d\x0d\x0a"))
            self.assertIn(b"AB", captured)
        # The installed pelnor finds its runner in libexec.
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "a.seq"), "wb") as f:
                f.write(b"%ok\r\nEND\r\n")
            done = run(self.path("bin/pelnor"), "--run", "a.seq", cwd=work)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(done.stdout.startswith("LOG "))

    def test_desktop_entry(self):
        entry = self.path(f"share/applications/{APP_ID}.desktop")
        check = run("desktop-file-validate", entry)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("MimeType=text/x-pelnor-sequence;", text)
        self.assertRegex(text, r"\nExec=pelnor %f\n")
        self.assertRegex(text, r"\nName=\S")
        self.assertRegex(text, r"\nGenericName\[ja\]=\S")
        self.assertIn(f"\nIcon={APP_ID}\n", text)

    def test_icons(self):
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            with self.subTest(size=size):
                with open(self.path(f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"),
                          "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))
        svg = ET.parse(self.path(f"share/icons/hicolor/scalable/apps/{APP_ID}.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_sequence_file_type(self):
        package = self.path("share/mime/packages/pelnor.xml")
        self.assertEqual(run("xmllint", "--noout", package).returncode, 0)
        with tempfile.TemporaryDirectory() as mime:
            os.mkdir(os.path.join(mime, "packages"))
            shutil.copy(package, os.path.join(mime, "packages"))
            built = run("update-mime-database", "-V", mime)
            self.assertEqual(built.returncode, 0, built.stderr)
            self.assertNotIn("Error", built.stderr + built.stdout)
            with open(os.path.join(mime, "globs2")) as f:
                self.assertIn(":text/x-pelnor-sequence:*.seq", f.read())
            description = ET.parse(os.path.join(mime, "text/x-pelnor-sequence.xml")).getroot()
            langs = [c.get("{http://www.w3.org/XML/1998/namespace}lang")
                     for c in description if c.tag.endswith("comment")]
            self.assertIn("ja", langs)

    def test_manual_page_from_the_help_text(self):
        page = self.path("share/man/man1/pelnor.1.gz")
        with gzip.open(page, "rt", encoding="utf-8") as f:
            text = f.read()
        self.assertRegex(text, r'\.TH PELNOR "?1"?')
        help_text = run(os.path.join(BUILD, "bin/pelnor"), "--help").stdout
        for option in sorted(set(re.findall(r"(--[a-z][a-z-]+)", help_text))):
            self.assertIn(option.replace("-", r"\-"), text, option)
        shown = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(shown.stderr, "")

    def test_language_server_reads_the_installed_help_pages(self):
        def frame(message):
            body = json.dumps(dict(message, jsonrpc="2.0")).encode()
            return b"Content-Length: %d\r\n\r\n" % len(body) + body
        doc = {"uri": "file:///x.seq"}
        messages = [
            {"id": 1, "method": "initialize", "params": {"capabilities": {}}},
            {"method": "initialized", "params": {}},
            {"method": "textDocument/didOpen", "params": {"textDocument": dict(
                doc, languageId="pelnor", version=1, text="OPEN")}},
            {"id": 2, "method": "textDocument/hover", "params": {
                "textDocument": doc, "position": {"line": 0, "character": 1}}},
            {"id": 3, "method": "shutdown"}, {"method": "exit"}]
        done = subprocess.run([self.path("bin/pelnor"), "--lsp"], capture_output=True, timeout=30,
                              input=b"".join(frame(m) for m in messages))
        self.assertEqual(done.returncode, 0, done.stderr)
        bodies = re.split(rb"Content-Length: \d+\r\n\r\n", done.stdout)[1:]
        replies = {r.get("id"): r for r in map(json.loads, bodies)}
        self.assertIn("ポートを開く", replies[2]["result"]["contents"]["value"])

    def complete(self, *words):
        script = self.path("share/bash-completion/completions/pelnor")
        line = " ".join(words)
        probe = (f'source "{script}"; COMP_WORDS=(pelnor {line}); COMP_CWORD={len(words)}; '
                 'compopt() { :; }; _pelnor; printf "%s\\n" "${COMPREPLY[@]}"')
        done = run("bash", "-c", probe, cwd=self.dest,
                   env=dict(os.environ, PATH=os.path.join(BUILD, "bin") + ":" + os.environ["PATH"]))
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.split()

    def test_bash_completion(self):
        cases = [
            (["--li"], ["--limit", "--list-ports"]),
            (["--ls"], ["--lsp"]),
            (["--sel"], ["--self-test"]),
            (["--run", "--ju"], ["--junit"]),
            (["--run", "--ti"], ["--timeline"]),
            (["--run", "--re"], ["--record", "--reconnect"]),
            (["--run", "--ex"], ["--export"]),
            (["--ma"], ["--make-sequence"]),
            (["--answer", ""], ["yes", "no"]),
            (["--format="], ["message", "gcc"]),
            (["--port", "1=rf"], ["1=rfc2217://"]),
            (["--port", "2=p"], ["2=pty:"]),
            (["--port", "3=us"], ["3=usb:"]),
            (["--port", "3"], ["3="]),
            (["--tap", "--fa"], ["--fault"]),
            (["--tap", "pt"], ["pty:"]),
            (["--tap", "pty:/tmp/app", "rep"], ["replay:"]),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(sorted(self.complete(*words)), sorted(expected))
        # Every option of the help text completes, so that a new one is not forgotten here.
        help_text = run(os.path.join(BUILD, "bin/pelnor"), "--help").stdout
        offered = {word.rstrip("=") for word in self.complete("--")}
        for option in sorted(set(re.findall(r"(--[a-z][a-z-]+)", help_text))):
            self.assertIn(option, offered)

    def test_appstream_metainfo(self):
        metainfo = self.path(f"share/metainfo/{APP_ID}.metainfo.xml")
        check = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertIsNotNone(root.find("screenshots/screenshot/image"))
        self.assertEqual(root.find("launchable").text, APP_ID + ".desktop")

    def keywords(self):
        return run(SYNTAX_TOOL, "--keywords").stdout.split()

    def test_vim_highlights_every_keyword(self):
        vimfiles = self.path("share/vim/vimfiles")
        self.path("share/vim/vimfiles/ftdetect/pelnor.vim")
        keywords = self.keywords()
        lines = [f"  {k.lower()}1, \"a\"" for k in keywords] + [
            "* comment", ":LABEL", "  % log", 'SENDS("AB")']
        with tempfile.TemporaryDirectory() as work:
            sample = os.path.join(work, "sample.seq")
            with open(sample, "w") as f:
                f.write("\n".join(lines) + "\n")
            result = os.path.join(work, "result")
            probe = os.path.join(work, "probe.vim")
            with open(probe, "w") as f:
                f.write(f"set rtp^={vimfiles}\nfiletype on\nsyntax on\nedit {sample}\n"
                        "let out = [&filetype]\n"
                        "for n in range(1, line('$'))\n"
                        "  let s = getline(n)\n"
                        "  let out += [join(map(range(1, len(s)), "
                        "'synIDattr(synID(n, v:val, 1), \"name\")'), ',')]\n"
                        "endfor\n"
                        f"call writefile(out, '{result}')\nqa!\n")
            run("vim", "-N", "-u", "NONE", "-i", "NONE", "-es", "-S", probe)
            with open(result) as f:
                out = f.read().splitlines()
        self.assertEqual(out[0], "pelnor")
        for n, keyword in enumerate(keywords):
            groups = out[1 + n].split(",")
            with self.subTest(keyword=keyword):
                self.assertEqual(groups[2:2 + len(keyword)], ["pelnorKeyword"] * len(keyword))
                self.assertNotEqual(groups[2 + len(keyword)], "pelnorKeyword")
                self.assertEqual(groups[-2], "pelnorString")
        tail = out[1 + len(keywords):]
        self.assertEqual(set(tail[0].split(",")), {"pelnorComment"})
        self.assertEqual(set(tail[1].split(",")), {"pelnorLabel"})
        self.assertEqual(set(tail[2].split(",")[2:]), {"pelnorLog"})
        self.assertEqual(tail[3].split(",")[6:10], ["pelnorString"] * 4)

    def test_textmate_grammar_highlights_every_keyword(self):
        with open(self.path("share/pelnor/syntax/pelnor.tmLanguage.json")) as f:
            grammar = json.load(f)
        self.assertEqual(grammar["scopeName"], "source.pelnor")
        statement = next(p for p in grammar["patterns"] if "begin" in p)
        begin = re.compile(statement["begin"].replace("(?i)", ""), re.IGNORECASE)
        for keyword in self.keywords():
            with self.subTest(keyword=keyword):
                m = begin.match(f"\t{keyword.lower()}1")
                self.assertIsNotNone(m)
                self.assertEqual(m.group(1).upper(), keyword)
        lines = {p["name"]: re.compile(p["match"]) for p in grammar["patterns"] if "match" in p}
        self.assertTrue(lines["comment.line.asterisk.pelnor"].match("  * x"))
        self.assertTrue(lines["entity.name.label.pelnor"].match(":A"))
        self.assertTrue(lines["comment.line.percentage.log.pelnor"].match("% x"))


class DebianPackage(unittest.TestCase):
    def test_package_name_version_dependencies_and_contents(self):
        with tempfile.TemporaryDirectory() as out:
            made = run("cpack", "-G", "DEB", "-B", out, "--config",
                       os.path.join(BUILD, "CPackConfig.cmake"))
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
            debs = [f for f in os.listdir(out) if f.endswith(".deb")]
            self.assertEqual(len(debs), 1)
            self.assertRegex(debs[0], r"^pelnor_\d+\.\d+\.\d+-1_amd64\.deb$")
            deb = os.path.join(out, debs[0])
            info = run("dpkg-deb", "-I", deb).stdout
            contents = run("dpkg-deb", "-c", deb).stdout
        self.assertRegex(info, r"\n Package: pelnor\n")
        self.assertRegex(info, r"\n Version: \d+\.\d+\.\d+-1\n")
        depends = re.search(r"\n Depends: (.*)\n", info).group(1)
        for library in ("libc6", "libqt6core6", "libqt6widgets6", "libqt6gui6"):
            self.assertIn(library, depends)
        for path in ("./usr/bin/pelnor", "./usr/libexec/pelnor/pelnor-desktop",
                     "./usr/libexec/pelnor/pelnor-run",
                     "./usr/lib/x86_64-linux-gnu/wireshark/extcap/pelnor-extcap",
                     f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
                     f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     "./usr/share/mime/packages/pelnor.xml",
                     "./usr/share/man/man1/pelnor.1.gz",
                     "./usr/share/bash-completion/completions/pelnor",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "./usr/share/vim/vimfiles/syntax/pelnor.vim",
                     "./usr/share/pelnor/syntax/pelnor.tmLanguage.json",
                     "./usr/share/pelnor/help/",
                     "./usr/share/doc/pelnor/copyright",
                     "./usr/share/doc/pelnor/changelog.Debian.gz",
                     "./usr/share/doc/pelnor/README.md",
                     "./usr/share/doc/pelnor/examples/send_file.seq",
                     "./usr/share/doc/pelnor/examples/send_file.dat"):
            with self.subTest(path=path):
                self.assertIn(" " + path + "\n", contents)

    def test_package_keeps_debian_policy_and_its_examples_compile(self):
        with tempfile.TemporaryDirectory() as out:
            made = run("cpack", "-G", "DEB", "-B", out, "--config",
                       os.path.join(BUILD, "CPackConfig.cmake"))
            self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
            deb = os.path.join(out, next(f for f in os.listdir(out) if f.endswith(".deb")))
            root = os.path.join(out, "root")
            run("dpkg-deb", "-x", deb, root)
            doc = os.path.join(root, "usr/share/doc/pelnor")
            with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
                self.assertTrue(f.readline().startswith("Format: "))
            with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "rt") as f:
                version = re.search(r"\n Version: (\S+)\n", run("dpkg-deb", "-I", deb).stdout)
                self.assertEqual(f.readline().split()[:2], ["pelnor", f"({version.group(1)})"])
            examples = sorted(glob.glob(os.path.join(doc, "examples", "*.seq")))
            self.assertTrue(examples)
            for example in examples:
                with self.subTest(example=os.path.basename(example)):
                    checked = run(os.path.join(BUILD, "bin/pelnor"), "--check", example)
                    self.assertEqual(checked.returncode, 0, checked.stderr)
            if shutil.which("lintian"):  # Debian's own policy checker
                lint = run("lintian", "--tag-display-limit", "0", deb)
                errors = [line for line in lint.stdout.splitlines() if line.startswith("E: ")]
                self.assertEqual(errors, [], lint.stdout)


if __name__ == "__main__":
    unittest.main()
