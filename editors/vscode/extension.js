// Starts pelnor --lsp for the sequence files of the workspace and stops it
// with the window.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('pelnor').get('path') || 'pelnor';
  const server = { command, args: ['--lsp'] };
  client = new LanguageClient('pelnor', 'Pelnor', server, {
    documentSelector: [{ scheme: 'file', language: 'pelnor' }, { scheme: 'untitled', language: 'pelnor' }],
  });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
