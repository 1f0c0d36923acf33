// The statement help of the hover, read from the installed help pages (the
// same HTML pages the desktop program's help window shows) and written as
// Markdown: the heading, what it does, the syntax, the arguments and the
// behaviour, up to the page's messages and examples.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pelnor::lsp {

class HelpPages {
  public:
    // The folders to look in, first found wins.
    explicit HelpPages(std::vector<std::string> folders) : m_folders(std::move(folders)) {}
    // The Markdown of help page context (a statement's opcode, or a family's
    // page); empty when no folder holds the page.
    const std::string& Markdown(int context);

  private:
    std::vector<std::string> m_folders;
    std::map<int, std::string> m_cache;
};

// The Markdown of a help page's HTML (exposed for the tests).
std::string HelpHtmlToMarkdown(const std::string& html);

}  // namespace pelnor::lsp
