#!/usr/bin/python3
"""pelnor --lsp through a JSON-RPC client of its own over the server's stdio:
the handshake and the position encoding, diagnostics of a file with several
errors against pelnor --check of the same file on disk, changes of the text,
completion, hover, a label's definition and references, document symbols,
requests that are refused, and the ways the server ends."""
import json
import os
import pathlib
import select
import subprocess
import sys
import tempfile
import unittest

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "pelnor"
URI = "file:///work/sample.seq"


class Client:
    """Frames messages as the protocol does and reads the server's replies,
    setting notifications aside until they are asked for."""

    def __init__(self, *extra):
        self.proc = subprocess.Popen([PELNOR, "--lsp", *extra], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        self.next_id = 1
        self.notifications = []

    def send_raw(self, body):
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def send(self, message):
        message["jsonrpc"] = "2.0"
        self.send_raw(json.dumps(message, ensure_ascii=False).encode())

    def read_message(self, timeout=10):
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
            if not ready:
                raise AssertionError("no message from the server in %s s" % timeout)
            byte = self.proc.stdout.read(1)
            if not byte:
                raise AssertionError("the server closed its output")
            header += byte
        fields = dict(line.split(b": ", 1) for line in header.strip().split(b"\r\n"))
        length = int(fields[b"Content-Length"])
        body = b""
        while len(body) < length:
            chunk = self.proc.stdout.read(length - len(body))
            if not chunk:
                raise AssertionError("the server closed its output inside a message")
            body += chunk
        return json.loads(body)

    def request(self, method, params=None):
        """The whole reply (result or error) to one request."""
        ident = self.next_id
        self.next_id += 1
        self.send({"id": ident, "method": method, "params": params or {}})
        while True:
            message = self.read_message()
            if message.get("id") == ident:
                return message
            self.notifications.append(message)

    def notify(self, method, params=None):
        self.send({"method": method, "params": params or {}})

    def diagnostics(self, uri=URI):
        while True:
            for i, message in enumerate(self.notifications):
                if message.get("method") == "textDocument/publishDiagnostics" and \
                        message["params"]["uri"] == uri:
                    del self.notifications[i]
                    return message["params"]["diagnostics"]
            self.notifications.append(self.read_message())

    def initialize(self, capabilities=None):
        reply = self.request("initialize", {"processId": os.getpid(), "rootUri": None,
                                            "capabilities": capabilities or {}})
        self.notify("initialized")
        return reply["result"]

    def open(self, text, uri=URI):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "pelnor", "version": 1, "text": text}})
        return self.diagnostics(uri)

    def at(self, method, line, character, **extra):
        params = {"textDocument": {"uri": URI}, "position": {"line": line, "character": character}}
        params.update(extra)
        return self.request(method, params)

    def close(self):
        self.request("shutdown")
        self.notify("exit")
        return self.proc.wait(timeout=10)

    def dispose(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            stream.close()


# A file with errors of every pass: a line too long, a character CP932 has
# no form for, a label too long, a duplicate label, syntax errors, an unknown
# label, an unrecognised line, equal jump targets. Kanji and a full-width
# blank stand before the columns that count.
SEVERAL_ERRORS = "\n".join([
    "* 受信待ちの試験",
    ":開始",
    "BAUD(7)",
    "SENDS(\"" + "A" * 300 + "\")",
    "SENDS(\"☃\")",
    ":" + "L" * 70,
    "GOTO(\"どこにもない\")",
    ":開始",
    "FOO",
    "IF_ETX(1, \"開始\", \"開始\")",
    "\u3000GOTO(\"開始\")",
    "END",
])


def check_errors(directory, lines):
    """(line, message) of what pelnor --check says of the lines, written as a
    UTF-8 file on disk; None when it compiles."""
    path = os.path.join(directory, "check.seq")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    result = subprocess.run([PELNOR, "--check", "--format=gcc", path], capture_output=True)
    if result.returncode == 0:
        return None
    _, line, rest = result.stderr.decode().rstrip("\n").split(":", 2)
    return int(line) - 1, rest.removeprefix(" error: ")


class LanguageServer(unittest.TestCase):
    def setUp(self):
        self.client = self.new_client()

    def new_client(self, *extra):
        client = Client(*extra)
        self.addCleanup(client.dispose)
        return client

    def test_handshake_offers_each_feature_and_utf16_unless_the_client_wants_another(self):
        cases = [(None, "utf-16"), (["utf-8", "utf-16"], "utf-16"), (["utf-8"], "utf-8"),
                 (["utf-32"], "utf-32")]
        for offered, chosen in cases:
            with self.subTest(offered=offered):
                client = self.client if offered is None else self.new_client()
                capabilities = {"general": {"positionEncodings": offered}} if offered else {}
                result = client.initialize(capabilities)
                caps = result["capabilities"]
                self.assertEqual(caps["positionEncoding"], chosen)
                self.assertEqual(caps["textDocumentSync"], {"openClose": True, "change": 1})
                for feature in ("hoverProvider", "definitionProvider", "referencesProvider",
                                "documentSymbolProvider"):
                    self.assertTrue(caps[feature], feature)
                self.assertIn("completionProvider", caps)
                self.assertEqual(result["serverInfo"]["name"], "pelnor")
                self.assertEqual(client.close(), 0)

    def test_diagnostics_are_every_error_that_check_gives_one_by_one(self):
        self.client.initialize()
        diagnostics = self.client.open(SEVERAL_ERRORS)
        got = {(d["range"]["start"]["line"], d["message"].replace("\n", " ")) for d in diagnostics}
        self.assertGreaterEqual(len(got), 8)
        for d in diagnostics:
            self.assertEqual(d["severity"], 1)
            line = SEVERAL_ERRORS.split("\n")[d["range"]["start"]["line"]]
            self.assertEqual(d["range"]["start"]["character"], 0)
            self.assertEqual(d["range"]["end"]["character"], len(line.encode("utf-16-le")) // 2)
        # --check tells one error at a time; with it gone, the next.
        lines = SEVERAL_ERRORS.split("\n")
        from_check = set()
        with tempfile.TemporaryDirectory() as directory:
            while (error := check_errors(directory, lines)) is not None:
                self.assertNotIn(error, from_check)
                from_check.add(error)
                lines[error[0]] = ""
        self.assertEqual(got, from_check)

    def test_changes_of_the_text_give_new_diagnostics_and_close_clears_them(self):
        self.client.initialize()
        self.assertEqual(len(self.client.open("BAUD(7)\nFOO\nEND")), 2)
        steps = [("OPEN\nEND", []), ("OPEN\nGOTO(\"X\")\nEND", [1]), ("", [])]
        for version, (text, lines) in enumerate(steps, start=2):
            self.client.notify("textDocument/didChange", {
                "textDocument": {"uri": URI, "version": version},
                "contentChanges": [{"text": text}]})
            self.assertEqual([d["range"]["start"]["line"] for d in self.client.diagnostics()], lines)
        self.client.notify("textDocument/didClose", {"textDocument": {"uri": URI}})
        self.assertEqual(self.client.diagnostics(), [])
        reply = self.client.at("textDocument/hover", 0, 0)
        self.assertEqual(reply["error"]["code"], -32602)  # the document is gone

    def test_a_file_the_editor_read_in_another_encoding_is_told_with_a_warning(self):
        self.client.initialize()
        text = "* 受信の試験\nOPEN\nSENDS(\"データ\")\nEND"
        with tempfile.TemporaryDirectory() as directory:
            cp932 = pathlib.Path(directory, "試験 1.seq")
            cp932.write_bytes(text.replace("\n", "\r\n").encode("cp932"))
            utf8 = pathlib.Path(directory, "utf8.seq")
            utf8.write_bytes(("\ufeff" + text).encode("utf-8"))
            misread = cp932.read_bytes().decode("latin-1").replace("\r\n", "\n")
            cases = [(cp932, text, None), (cp932, misread, (0, "CP932 (シフトJIS)")),
                     (utf8, text, None), (utf8, "OPEN\nEND", (0, "UTF-8")),
                     (cp932.with_name("gone.seq"), text, None),
                     (pathlib.Path("/dev/stdin"), text, None)]  # no regular file: not read
            for path, sent, warning in cases:
                with self.subTest(path=path.name, warning=warning):
                    uri = path.as_uri()  # the blank and the kanji percent-escaped
                    diagnostics = self.client.open(sent, uri)
                    warnings = [(d["range"]["start"]["line"], d["message"])
                                for d in diagnostics if d["severity"] == 2]
                    if warning is None:
                        self.assertEqual(warnings, [])
                    else:
                        self.assertEqual(len(warnings), 1, diagnostics)
                        self.assertEqual(warnings[0][0], warning[0])
                        self.assertIn(f"このファイルを {warning[1]} として読みます", warnings[0][1])
                        # It stays while the file is open, whatever the edits.
                        self.client.notify("textDocument/didChange", {
                            "textDocument": {"uri": uri, "version": 2},
                            "contentChanges": [{"text": sent + "\nEND"}]})
                        self.assertEqual(self.client.diagnostics(uri)[0]["severity"], 2)
                    self.client.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
                    self.assertEqual(self.client.diagnostics(uri), [])

    def test_completion_offers_statements_with_their_forms_and_labels_in_a_target(self):
        self.client.initialize({"textDocument": {"completion": {
            "completionItem": {"snippetSupport": True}}}})
        self.client.open(":TOP\n:受信\nSE\nGOTO(\"\")\nIF_ETX(1, \"TOP\", \"\")")
        items = {i["label"]: i for i in self.client.at("textDocument/completion", 2, 2)["result"]}
        self.assertEqual(items["SENDS"]["detail"], "SENDS(\"string\")")
        self.assertEqual(items["SENDS"]["insertText"], "SENDS(${1:\"string\"})")
        self.assertEqual(items["INT_T1"]["insertText"], "INT_T1(${1:seconds}, ${2:\"label\"})")
        self.assertEqual(items["OPEN"]["insertText"], "OPEN")
        self.assertIn("ポートを開く", items["OPEN"]["documentation"]["value"])
        self.assertNotIn("", items)
        for line, character in [(3, 6), (4, 17)]:
            labels = self.client.at("textDocument/completion", line, character)["result"]
            self.assertEqual([i["label"] for i in labels], ["TOP", "受信"])
        plain = self.new_client()
        plain.initialize()
        plain.open("SE")
        items = {i["label"]: i for i in plain.at("textDocument/completion", 0, 2)["result"]}
        self.assertEqual(items["SENDS"]["insertText"], "SENDS(")
        self.assertNotIn("insertTextFormat", items["SENDS"])
        plain.close()

    def test_hover_shows_the_statement_help_in_japanese(self):
        self.client.initialize()
        self.client.open("  BAUD(9600)\n\nINTX\nSENDS(\"A\")")
        hover = self.client.at("textDocument/hover", 0, 4)["result"]
        self.assertEqual(hover["contents"]["kind"], "markdown")
        text = hover["contents"]["value"]
        self.assertTrue(text.startswith("## BAUD"), text)
        self.assertIn("通信速度", text)
        self.assertIn("```\nBAUD(rate)\n```", text)
        self.assertIn("| `rate` | 数値 |", text)
        self.assertNotIn("<", text.replace("<br>", ""))
        self.assertEqual(hover["range"], {"start": {"line": 0, "character": 2},
                                          "end": {"line": 0, "character": 7}})
        # An INT line that is no statement: the family's page, as F1 opens it.
        self.assertIn("割り込み", self.client.at("textDocument/hover", 2, 1)["result"]
                      ["contents"]["value"])
        self.assertIsNone(self.client.at("textDocument/hover", 1, 0)["result"])
        self.assertIsNone(self.client.at("textDocument/hover", 0, 0)["result"])

    LABELS = "\n".join([
        ":TOP",                            # 0
        "\u3000CALL(\"サブ\")",            # 1: a full-width blank, two UTF-16 units apart from bytes
        "IF_ETX(1, \"\", \"TOP\")",         # 2
        "INT_T1(5, \"😀\")",               # 3: a name of one character in two UTF-16 units
        "GOTO(\"TOP\")",                   # 4
        ":サブ",                           # 5
        "RET",                             # 6
        ":😀",                             # 7
        "SENDS(\"TOP\")",                  # 8: a string, no label
        ":TOP",                            # 9: a duplicate; the compiler goes to the first
    ])

    def test_definition_goes_from_each_kind_of_target_to_its_label(self):
        self.client.initialize()
        self.client.open(self.LABELS)
        cases = [((1, 7), (5, 1, 3)), ((2, 16), (0, 1, 4)), ((3, 11), (7, 1, 3)),
                 ((4, 6), (0, 1, 4)), ((0, 2), (0, 1, 4)), ((9, 1), (0, 1, 4))]
        for (line, character), (target, start, end) in cases:
            with self.subTest(line=line):
                result = self.client.at("textDocument/definition", line, character)["result"]
                self.assertEqual(result["uri"], URI)
                self.assertEqual(result["range"], {"start": {"line": target, "character": start},
                                                   "end": {"line": target, "character": end}})
        for line, character in [(8, 8), (6, 1), (1, 0)]:
            self.assertIsNone(self.client.at("textDocument/definition", line, character)["result"])

    def test_definition_counts_utf8_columns_when_the_client_does(self):
        self.client.initialize({"general": {"positionEncodings": ["utf-8"]}})
        self.client.open(self.LABELS)
        result = self.client.at("textDocument/definition", 1, 9)["result"]  # 3 bytes of U+3000
        self.assertEqual(result["range"]["start"], {"line": 5, "character": 1})
        self.assertEqual(result["range"]["end"], {"line": 5, "character": 7})

    def test_references_of_a_label_with_and_without_its_definition(self):
        self.client.initialize()
        self.client.open(self.LABELS)
        for include, lines in [(True, [0, 2, 4, 9]), (False, [2, 4])]:
            result = self.client.at("textDocument/references", 4, 7,
                                    context={"includeDeclaration": include})["result"]
            self.assertEqual([r["range"]["start"]["line"] for r in result], lines)
        result = self.client.at("textDocument/references", 7, 1,
                                context={"includeDeclaration": True})["result"]
        self.assertEqual([(r["range"]["start"]["line"], r["range"]["start"]["character"],
                           r["range"]["end"]["character"]) for r in result], [(3, 11, 13), (7, 1, 3)])

    def test_document_symbols_are_the_labels(self):
        self.client.initialize()
        self.client.open(self.LABELS + "\n:")
        result = self.client.request("textDocument/documentSymbol",
                                     {"textDocument": {"uri": URI}})["result"]
        self.assertEqual([(s["name"], s["range"]["start"]["line"]) for s in result],
                         [("TOP", 0), ("サブ", 5), ("😀", 7), ("TOP", 9)])
        self.assertTrue(all(s["kind"] == 12 for s in result))

    def test_refused_requests_name_what_is_wrong_and_the_server_goes_on(self):
        early = self.client.request("textDocument/hover", {})
        self.assertEqual(early["error"]["code"], -32002)
        self.client.initialize()
        self.client.send_raw(b"{not json")
        self.assertEqual(self.client.read_message()["error"]["code"], -32700)
        self.assertEqual(self.client.request("workspace/symbol")["error"]["code"], -32601)
        self.client.open("OPEN")
        missing = self.client.request("textDocument/hover", {"textDocument": {"uri": URI}})
        self.assertEqual(missing["error"]["code"], -32602)
        # Past the end of a line or of the text: the end, not a crash.
        self.assertIsNotNone(self.client.at("textDocument/hover", 0, 99)["result"])
        self.assertIsNone(self.client.at("textDocument/hover", 5, 0)["result"])
        self.client.request("shutdown")
        self.assertEqual(self.client.request("textDocument/hover", {})["error"]["code"], -32600)
        self.client.notify("exit")
        self.assertEqual(self.client.proc.wait(timeout=10), 0)

    def test_the_server_ends_with_1_without_shutdown_and_at_the_end_of_its_input(self):
        self.client.initialize()
        self.client.notify("exit")
        self.assertEqual(self.client.proc.wait(timeout=10), 1)
        other = self.new_client()
        other.initialize()
        other.proc.stdin.close()
        self.assertEqual(other.proc.wait(timeout=10), 1)

    def test_lsp_takes_no_file_and_accepts_stdio(self):
        bad = subprocess.run([PELNOR, "--lsp", "x.seq"], capture_output=True, stdin=subprocess.DEVNULL)
        self.assertEqual(bad.returncode, 2)
        self.assertIn(b"--lsp takes no file: x.seq", bad.stderr)
        mixed = subprocess.run([PELNOR, "--lsp", "--dump"], capture_output=True)
        self.assertEqual(mixed.returncode, 2)
        self.assertIn(b"--dump belongs to --check", mixed.stderr)
        stdio = self.new_client("--stdio")
        stdio.initialize()
        self.assertEqual(stdio.close(), 0)


if __name__ == "__main__":
    unittest.main()
