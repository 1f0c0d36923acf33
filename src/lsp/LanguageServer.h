// pelnor --lsp: the language server of sequence files, over the Language
// Server Protocol 3.17 on standard input and output. Full text sync; the
// compiler's errors as diagnostics (every error, each with the message and
// line of pelnor --check); statement completion from the statement table;
// hover with the statement's help page; a label's definition and references;
// the labels as document symbols.
#pragma once

#include <string>
#include <vector>

namespace pelnor::lsp {

struct ServerOptions {
    std::vector<std::string> helpFolders;  // where the help pages are, first found wins
    std::string version;                   // reported to the client as serverInfo
};

// Serves one client over the two descriptors until it sends exit or closes
// its end. Returns the exit status: 0 after shutdown and exit, 1 else.
int RunLanguageServer(int inFd, int outFd, const ServerOptions& options);

}  // namespace pelnor::lsp
