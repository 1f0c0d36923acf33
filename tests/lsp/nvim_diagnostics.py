#!/usr/bin/python3
"""Neovim headless as the client of pelnor --lsp, set up with the lines that
docs/editors.md gives: it opens a CP932 sequence file with several errors and
receives every one as a diagnostic (line and Japanese message as pelnor
--check gives them), hovers a statement and goes to a label; set up without
the encoding lines, it reads the file as latin1 and is warned."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PELNOR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else shutil.which("pelnor")
DOCS = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "docs/editors.md"

# What the test does once the file is open: wait for the diagnostics, ask for
# a hover and a definition through Neovim's own client, write it all down.
PROBE = r"""
vim.api.nvim_create_autocmd('VimEnter', { callback = function()
  local out = {}
  local ok = vim.wait(15000, function() return #vim.diagnostic.get(0) >= EXPECTED end, 50)
  out.diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do
    table.insert(out.diagnostics, { line = d.lnum, message = d.message })
  end
  out.fileencoding = vim.bo.fileencoding
  local params = { textDocument = vim.lsp.util.make_text_document_params(),
                   position = { line = HOVER_LINE, character = 1 } }
  local hover = vim.lsp.buf_request_sync(0, 'textDocument/hover', params, 10000) or {}
  for _, r in pairs(hover) do if r.result then out.hover = r.result.contents.value end end
  params.position = { line = GOTO_LINE, character = 7 }
  local def = vim.lsp.buf_request_sync(0, 'textDocument/definition', params, 10000) or {}
  for _, r in pairs(def) do if r.result then out.definition = r.result.range.start.line end end
  out.waited = ok
  local f = io.open(os.getenv('PROBE_OUT'), 'w')
  f:write(vim.json.encode(out))
  f:close()
  vim.cmd('qa!')
end })
"""

LINES = [
    "* 受信の試験 (シフトJIS のファイル)",
    ":開始",
    "BAUD(7)",
    "OPEN",
    "GOTO(\"終了\")",
    "FOO",
    "IF_ETX(1, \"開始\", \"開始\")",
    "SENDS(\"データ\")",
    "GOTO(\"開始\")",
    "END",
]
HOVER_LINE, GOTO_LINE = 3, 8


def neovim_lines():
    """The Lua block of docs/editors.md that follows its neovim-lines mark."""
    with open(DOCS, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"<!-- neovim-lines.*?-->\s*```lua\n(.*?)```", text, re.S)
    assert match, "docs/editors.md has no neovim-lines block"
    return match.group(1)


def check_errors(path):
    """(line, message) of each error pelnor --check reports, one at a time."""
    lines, errors = list(LINES), []
    probe = path + ".check.seq"
    while True:
        with open(probe, "wb") as f:
            f.write("\r\n".join(lines).encode("cp932"))
        result = subprocess.run([PELNOR, "--check", "--format=gcc", probe], capture_output=True)
        if result.returncode == 0:
            return errors
        _, line, rest = result.stderr.decode().rstrip("\n").split(":", 2)
        errors.append((int(line) - 1, rest.removeprefix(" error: ")))
        lines[int(line) - 1] = ""


def run_neovim(directory, path, expected, extra_lua=""):
    """What the probe saw in Neovim set up with the documented lines (and extra_lua)."""
    init = os.path.join(directory, "init.lua")
    with open(init, "w", encoding="utf-8") as f:
        f.write(neovim_lines() + extra_lua)
        f.write(PROBE.replace("EXPECTED", str(expected))
                .replace("HOVER_LINE", str(HOVER_LINE)).replace("GOTO_LINE", str(GOTO_LINE)))
    out = os.path.join(directory, "probe.json")
    env = dict(os.environ, PROBE_OUT=out, HOME=directory, XDG_CONFIG_HOME=directory,
               XDG_DATA_HOME=directory, XDG_STATE_HOME=directory,
               PATH=os.path.dirname(PELNOR) + os.pathsep + os.environ.get("PATH", ""))
    result = subprocess.run(["nvim", "--headless", "-n", "-i", "NONE", "-u", init, path],
                            cwd=directory, env=env, capture_output=True, timeout=60,
                            stdin=subprocess.DEVNULL)
    assert os.path.exists(out), result.stderr.decode(errors="replace")
    with open(out, encoding="utf-8") as f:
        return json.load(f)


class NeovimClient(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.path = os.path.join(self.tmp.name, "受信.seq")
        with open(self.path, "wb") as f:
            f.write("\r\n".join(LINES).encode("cp932"))

    def test_neovim_opens_a_cp932_file_and_gets_its_diagnostics(self):
        expected = check_errors(self.path)
        self.assertEqual(len(expected), 4)
        probe = run_neovim(self.tmp.name, self.path, len(expected))
        self.assertTrue(probe["waited"], probe)
        self.assertEqual(probe["fileencoding"], "cp932")
        got = sorted((d["line"], d["message"].replace("\n", " ")) for d in probe["diagnostics"])
        self.assertEqual(got, sorted(expected))
        self.assertIn("## OPEN", probe["hover"])
        self.assertIn("ポートを開く", probe["hover"])
        self.assertEqual(probe["definition"], 1)

    def test_a_file_neovim_reads_in_another_encoding_gets_a_warning(self):
        # Without the encoding lines Neovim falls back to latin1 for CP932.
        probe = run_neovim(self.tmp.name, self.path, 1,
                           "vim.api.nvim_clear_autocmds({ event = 'BufReadPre' })\n")
        self.assertEqual(probe["fileencoding"], "latin1")
        warnings = [d for d in probe["diagnostics"] if "Pelnor はこのファイルを CP932" in d["message"]]
        self.assertEqual([d["line"] for d in warnings], [0], probe["diagnostics"])


if __name__ == "__main__":
    unittest.main()
