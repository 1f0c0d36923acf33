/*
 * Turns HTML help pages into short Markdown for hovers. A lookup by context number reads the page
 * from the first folder that has it, cuts out the part from the main heading to the first closing
 * section, and feeds tags and text alternately to a writer that keeps the table and preformatted
 * state. The result is cached by number.
 */
#include "lsp/HelpPages.h"

#include <fstream>
#include <sstream>
#include <string_view>

namespace pelnor::lsp {
namespace {

// The sections of a page a hover shows stop at these headings.
constexpr std::string_view kEndHeadings[] = {"<h2>メッセージとログ</h2>", "<h2>例</h2>",
                                             "<h2>関連項目</h2>", "</body>"};

// One pass from left to right, so a decoded character is not decoded again: &amp;lt; becomes &lt;
// and stays so. An entity not in the list is copied as it stands.
std::string Unescape(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
        {"&#x27;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool bReplaced = false;
        if (text[i] == '&')
            for (const auto& [entity, character] : kEntities)
                if (text.substr(i).starts_with(entity)) {
                    out += character;
                    i += entity.size();
                    bReplaced = true;
                    break;
                }
        if (!bReplaced) out.push_back(text[i++]);
    }
    return out;
}

// What a tag becomes in Markdown; tags not named here leave nothing. A
// table becomes a Markdown table, its first row the heading.
class MarkdownWriter {
  public:
    // Takes what stands between the angle brackets; the name ends at the first blank, so
    // attributes are ignored.
    void Tag(std::string_view tag) {
        const std::string_view name = tag.substr(0, tag.find_first_of(" \t>"));
        static const std::pair<std::string_view, std::string_view> kTags[] = {
            {"h1", "## "},  {"/h1", "\n\n"}, {"h2", "\n#### "}, {"/h2", "\n\n"},
            {"/p", "\n\n"}, {"br", "  \n"},  {"li", "- "},      {"/li", "\n"},
            {"/ul", "\n"},  {"code", "`"},   {"/code", "`"},    {"/table", "\n"}};
        for (const auto& [n, markdown] : kTags)
            if (name == n) m_out += markdown;
        if (name == "pre") m_out += "\n```\n", m_bPre = true;
        if (name == "/pre") m_out += "\n```\n\n", m_bPre = false;
        if (name == "td" || name == "th") m_out += "| ", ++m_nCells;
        if (name == "/td" || name == "/th") m_out += " ";
        if (name == "tr") m_nCells = 0;
        if (name == "/tr") {
            m_out += "|\n";
            // Markdown needs a rule under the heading row, with as many columns as the row has
            // cells: after two cells, | A | B | is followed by |---|---|.
            if (m_bFirstRow)
                for (int i = 0; i < m_nCells; ++i) m_out += i + 1 < m_nCells ? "|---" : "|---|\n";
            m_bFirstRow = false;
        }
        if (name == "table") m_out += "\n", m_bFirstRow = true;
    }
    // Text between tags; the HTML's own line breaks count only inside <pre>.
    void Text(std::string_view text) {
        for (char c : Unescape(text))
            if (c != '\n' || m_bPre) m_out.push_back(c);
    }
    // No more than one empty line in a row, none at the end.
    std::string Finish() const {
        std::string tidy;
        for (char c : m_out) {
            // Two line feeds at the end already make one empty line, so a third is dropped.
            if (c == '\n' && tidy.ends_with("\n\n")) continue;
            tidy.push_back(c);
        }
        while (!tidy.empty() && tidy.back() == '\n') tidy.pop_back();
        return tidy;
    }

  private:
    std::string m_out;
    bool m_bPre = false, m_bFirstRow = false;
    int m_nCells = 0;
};

}  // namespace

std::string HelpHtmlToMarkdown(const std::string& html) {
    // Starting at the main heading leaves out the page's head; a page without one gives an empty
    // string.
    size_t from = html.find("<h1>");
    if (from == std::string::npos) return {};
    size_t to = html.size();
    for (std::string_view heading : kEndHeadings)
        if (size_t at = html.find(heading, from); at != std::string::npos && at < to) to = at;
    MarkdownWriter writer;
    std::string_view body = std::string_view(html).substr(from, to - from);
    while (!body.empty()) {
        const size_t open = body.find('<');
        // With no tag left, open is npos and substr gives the whole rest. A tag that is never
        // closed ends the conversion.
        writer.Text(body.substr(0, open));
        if (open == std::string_view::npos) break;
        const size_t close = body.find('>', open);
        if (close == std::string_view::npos) break;
        writer.Tag(body.substr(open + 1, close - open - 1));
        body.remove_prefix(close + 1);
    }
    return writer.Finish();
}

const std::string& HelpPages::Markdown(int context) {
    auto cached = m_cache.find(context);
    if (cached != m_cache.end()) return cached->second;
    std::string markdown;
    for (const std::string& folder : m_folders) {
        std::ifstream page(folder + "/" + std::to_string(context) + ".html", std::ios::binary);
        if (!page) continue;
        std::ostringstream html;
        html << page.rdbuf();
        markdown = HelpHtmlToMarkdown(html.str());
        break;
    }
    // A page found in no folder is cached too, as an empty string, so the folders are searched
    // once for each number.
    return m_cache.emplace(context, std::move(markdown)).first->second;
}

}  // namespace pelnor::lsp
