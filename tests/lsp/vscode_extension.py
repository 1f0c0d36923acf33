#!/usr/bin/python3
"""The VS Code extension the build puts together (build/editors/vscode): its
manifest names files that are there, the grammar it names is the one the
build made from the statement table, and its client starts pelnor --lsp."""
import json
import os
import re
import sys
import unittest

FOLDER = os.path.abspath(sys.argv.pop(1))


class VscodeExtension(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(FOLDER, "package.json"), encoding="utf-8") as f:
            self.manifest = json.load(f)

    def test_the_language_and_its_grammar_match_the_built_grammar(self):
        contributes = self.manifest["contributes"]
        [language] = contributes["languages"]
        self.assertEqual((language["id"], language["extensions"]), ("pelnor", [".seq"]))
        self.assertTrue(os.path.isfile(os.path.join(FOLDER, language["configuration"])))
        [grammar] = contributes["grammars"]
        with open(os.path.join(FOLDER, grammar["path"]), encoding="utf-8") as f:
            built = json.load(f)
        self.assertEqual(grammar["scopeName"], built["scopeName"])
        self.assertEqual(grammar["language"], language["id"])
        self.assertIn("seq", built["fileTypes"])

    def test_the_client_starts_the_language_server(self):
        self.assertIn("vscode-languageclient", self.manifest["dependencies"])
        with open(os.path.join(FOLDER, self.manifest["main"]), encoding="utf-8") as f:
            client = f.read()
        self.assertRegex(client, r"args: \['--lsp'\]")
        # The setting the client reads is one the manifest declares.
        [section] = re.findall(r"getConfiguration\('(\w+)'\)\.get\('(\w+)'\)", client)
        self.assertIn(".".join(section), self.manifest["contributes"]["configuration"]["properties"])


if __name__ == "__main__":
    unittest.main()
