/*
 * Serves an editor over JSON-RPC: Serve reads one message at a time, and Dispatch sends those with
 * an id to Answer and the others to Notify. Notifications keep m_documents in step with the
 * editor's text and push diagnostics after each open or change. Positional requests go through At,
 * which finds the document and turns the protocol's column into a byte offset; the handlers work
 * in bytes, and Position turns the results back into columns. The client must send initialize
 * before anything else is served, and shutdown before exit for the run to return 0.
 */
#include "lsp/LanguageServer.h"

#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "lsp/HelpPages.h"
#include "lsp/Json.h"
#include "lsp/LspDocument.h"
#include "lsp/Transport.h"
#include "seq/StatementTable.h"

namespace pelnor::lsp {
namespace {

using json::Array;
using json::Object;
using json::Value;

// Error codes of JSON-RPC and of the protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// Kinds of the protocol's enumerations that the server uses.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionReference = 18;
constexpr int kSymbolFunction = 12;  // a label: where GOTO and CALL go
constexpr int kInsertSnippet = 2;

// Travels in an optional that Answer and At fill on failure; when it is set, Dispatch sends it in
// place of the result.
struct RequestError {
    int code;
    std::string message;
};

// Holds the state of one session. A message is handled to its end before the next is read, so the
// handlers can keep references into m_documents while they run.
class Server {
  public:
    Server(int inFd, int outFd, const ServerOptions& options)
        : m_transport(inFd, outFd), m_help(options.helpFolders), m_version(options.version) {}

    int Serve();

  private:
    void Dispatch(const Value& message);
    // The result of a request, or the error it is answered with.
    Value Answer(const std::string& method, const Value& params,
                 std::optional<RequestError>* pError);
    void Notify(const std::string& method, const Value& params);
    void Send(const Value& message) { m_transport.Write(json::Write(message)); }

    Value Initialize(const Value& params);
    void Publish(const std::string& uri);
    Value Position(const LspDocument& doc, int nLine, size_t byteOffset) const;
    Value Range(const LspDocument& doc, int nLine, size_t begin, size_t end) const;
    Value Location(const std::string& uri, const LspDocument& doc, const LabelUse& use) const;
    // The document and the line and byte offset of a request's position.
    LspDocument* At(const Value& params, int* pLine, size_t* pOffset,
                    std::optional<RequestError>* pError);

    Value Completion(const LspDocument& doc, int nLine, size_t offset);
    Value Hover(const LspDocument& doc, int nLine, size_t offset);
    Value Definition(const std::string& uri, const LspDocument& doc, int nLine, size_t offset);
    Value References(const std::string& uri, const LspDocument& doc, int nLine, size_t offset,
                     bool bWithDeclaration);
    Value Symbols(const LspDocument& doc);

    Transport m_transport;
    HelpPages m_help;
    std::string m_version;
    // didOpen makes an entry and didClose removes it; a request for a URI that is not here is
    // answered with an error.
    std::map<std::string, LspDocument> m_documents;  // by URI
    // The file of a URI whose text the editor read otherwise than Pelnor does,
    // found as it was opened: told with every publish until it is closed.
    std::map<std::string, CompileError> m_encodingWarnings;
    // Settled once by Initialize and used in both directions, column to byte in At and byte to
    // column in Position. The two must agree, or ranges shift on lines with non-ASCII text.
    PositionEncoding m_encoding = PositionEncoding::Utf16;
    bool m_bSnippets = false;
    // The first opens the server to requests and document notifications, the second makes it
    // refuse further requests, and the third ends the loop in Serve.
    bool m_bInitialized = false, m_bShutDown = false, m_bExit = false;
};

bool IsHexDigit(char c) {
    // isxdigit is undefined for negative values, which a plain char can hold, hence the cast.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The path of a file: URI (percent escapes decoded), or empty for another scheme.
std::string PathOfUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (!uri.starts_with(kScheme)) return {};
    uri.remove_prefix(kScheme.size());
    const size_t slash = uri.find('/');  // after the authority, empty or localhost
    if (slash == std::string_view::npos) return {};
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && IsHexDigit(uri[i + 1]) &&
            IsHexDigit(uri[i + 2])) {
            path.push_back(
                static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    return path;
}

// The label use that covers a byte offset of a line, or nullptr.
const LabelUse* UseAt(const std::vector<LabelUse>& uses, int nLine, size_t offset) {
    // The end offset counts as inside, so a cursor just behind the last character of a label still
    // finds it. The result points into the caller's vector and is valid only as long as that is.
    for (const LabelUse& use : uses)
        if (use.nLine == nLine && offset >= use.begin && offset <= use.end) return &use;
    return nullptr;
}

// The snippet of a statement: its syntax with each argument a placeholder.
std::string SnippetOf(const StatementInfo& s) {
    std::string_view syntax = s.syntax;
    // A keyword without an opening parenthesis has no arguments to fill in and is inserted plain.
    // The keyword must not be empty, since back() needs a character.
    if (s.keyword.back() != '(') return std::string(s.keyword);
    // Inside a placeholder these three characters have a meaning of their own in the snippet
    // syntax, so a backslash goes before each.
    auto escape = [](std::string_view text) {
        std::string out;
        for (char c : text) {
            if (c == '$' || c == '}' || c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        return out;
    };
    std::string snippet(s.keyword);
    // The syntax is expected to begin with the keyword. For a keyword "NAME(" with the syntax
    // "NAME(a, b)" the list is "a, b" once the closing parenthesis is gone, and the snippet
    // becomes "NAME(${1:a}, ${2:b})".
    std::string_view list = syntax.substr(s.keyword.size());
    if (list.ends_with(")")) list.remove_suffix(1);
    int n = 1;
    while (!list.empty()) {
        const size_t comma = list.find(", ");
        // Without a further comma, find gives npos and substr takes the whole rest as the last
        // argument.
        const std::string_view arg = list.substr(0, comma);
        if (n > 1) snippet += ", ";
        snippet += "${" + std::to_string(n++) + ":" + escape(arg) + "}";
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 2);
    }
    return snippet + ")";
}

int Server::Serve() {
    std::string body;
    // The exit flag is tested before the read, so the server does not wait for another message
    // after exit.
    while (!m_bExit && m_transport.Read(&body)) {
        Value message;
        if (!json::Parse(body, &message) || !message.IsObject()) {
            Object error{{"code", kParseError}, {"message", "the message is not a JSON object"}};
            // The id could not be read from such a message, so the reply carries null, as JSON-RPC
            // asks. The loop goes on with the next message.
            Send(Object{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", error}});
            continue;
        }
        Dispatch(message);
    }
    // Returns 0 only for an exit that follows a shutdown; an exit alone, or input that ends,
    // returns 1.
    return m_bExit && m_bShutDown ? 0 : 1;
}

void Server::Dispatch(const Value& message) {
    const std::string& method = message["method"].String();
    const Value& id = message["id"];
    // A missing id and a null id look the same here, and both make the message a notification,
    // which gets no reply.
    const bool bRequest = !id.IsNull();
    if (!bRequest) return Notify(method, message["params"]);
    if (method.empty()) return;  // a response to nothing we asked
    std::optional<RequestError> error;
    Value result;
    // The order of the tests decides the error: before initialize even shutdown is refused, and
    // after shutdown a second initialize is refused too.
    if (!m_bInitialized && method != "initialize")
        error = RequestError{kServerNotInitialized, "initialize comes first"};
    else if (m_bShutDown)
        error = RequestError{kInvalidRequest, "the server has shut down"};
    else
        result = Answer(method, message["params"], &error);
    // The id goes back as it came, number or string, so the client can match the reply to its
    // request.
    Value reply = Object{{"jsonrpc", "2.0"}, {"id", id}};
    if (error)
        reply.Set("error", Object{{"code", error->code}, {"message", error->message}});
    else
        reply.Set("result", result);
    Send(reply);
}

void Server::Notify(const std::string& method, const Value& params) {
    // Tested before m_bInitialized, so a client can end the server without ever having initialized
    // it.
    if (method == "exit") {
        m_bExit = true;
        return;
    }
    // Dropped silently, since a notification cannot be answered with an error.
    if (!m_bInitialized) return;
    const std::string& uri = params["textDocument"]["uri"].String();
    if (method == "textDocument/didOpen") {
        // Opening a URI that is already open reuses its entry and replaces the text.
        LspDocument& doc = m_documents[uri];
        doc.SetText(params["textDocument"]["text"].String());
        // emplace below does not overwrite an existing entry, so a warning from an earlier opening
        // has to go first.
        m_encodingWarnings.erase(uri);
        const std::string path = PathOfUri(uri);
        if (!path.empty())
            if (std::optional<CompileError> mismatch = doc.EncodingMismatch(path))
                m_encodingWarnings.emplace(uri, std::move(*mismatch));
        Publish(uri);
    } else if (method == "textDocument/didChange") {
        auto it = m_documents.find(uri);
        const Array& changes = params["contentChanges"].Items();
        // A change to a document that was never opened, or one without content, is ignored and
        // publishes nothing.
        if (it == m_documents.end() || changes.empty()) return;
        it->second.SetText(changes.back()["text"].String());  // full sync: the whole text
        Publish(uri);
    } else if (method == "textDocument/didClose") {
        m_documents.erase(uri);
        m_encodingWarnings.erase(uri);
        // An empty list makes the editor drop the diagnostics it still shows for the closed file.
        Send(Object{{"jsonrpc", "2.0"},
                    {"method", "textDocument/publishDiagnostics"},
                    {"params", Object{{"uri", uri}, {"diagnostics", Array{}}}}});
    }
}

Value Server::Initialize(const Value& params) {
    m_bInitialized = true;
    const Value& capabilities = params["capabilities"];
    // UTF-16 unless the client offers only another encoding.
    const Array& offered = capabilities["general"]["positionEncodings"].Items();
    std::string encoding = "utf-16";
    if (!offered.empty()) {
        bool bUtf16 = false;
        // UTF-16 wins wherever it stands in the list: ["utf-8", "utf-16"] gives UTF-16. Without it
        // only the first entry is looked at, so ["utf-8", "utf-32"] gives UTF-8, and an unknown
        // first entry falls back to UTF-16.
        for (const Value& e : offered) bUtf16 = bUtf16 || e.String() == "utf-16";
        if (!bUtf16 && (offered[0].String() == "utf-8" || offered[0].String() == "utf-32"))
            encoding = offered[0].String();
    }
    m_encoding = encoding == "utf-8"    ? PositionEncoding::Utf8
                 : encoding == "utf-32" ? PositionEncoding::Utf32
                                        : PositionEncoding::Utf16;
    // A client that leaves out any step of this path yields null there, and so false: plain text
    // is inserted.
    m_bSnippets =
        capabilities["textDocument"]["completion"]["completionItem"]["snippetSupport"].Bool();
    // Change 1 asks the client to send the full text with each change. didChange relies on this
    // when it takes the last change as the whole document.
    Object sync{{"openClose", true}, {"change", 1}};
    // The chosen encoding is told back to the client, which must count its columns the same way.
    Object serverCapabilities{{"positionEncoding", encoding},
                              {"textDocumentSync", sync},
                              {"completionProvider", Object{{"triggerCharacters", Array{"\""}}}},
                              {"hoverProvider", true},
                              {"definitionProvider", true},
                              {"referencesProvider", true},
                              {"documentSymbolProvider", true}};
    return Object{{"capabilities", serverCapabilities},
                  {"serverInfo", Object{{"name", "pelnor"}, {"version", m_version}}}};
}

Value Server::Answer(const std::string& method, const Value& params,
                     std::optional<RequestError>* pError) {
    if (method == "initialize") return Initialize(params);
    if (method == "shutdown") {
        // Only marks the state; the loop keeps running until exit arrives.
        m_bShutDown = true;
        return nullptr;
    }
    if (method == "textDocument/documentSymbol") {
        auto it = m_documents.find(params["textDocument"]["uri"].String());
        if (it == m_documents.end())
            return *pError = RequestError{kInvalidParams, "no such document"}, nullptr;
        return Symbols(it->second);
    }
    int nLine = 0;
    size_t offset = 0;
    // Checked before At, so an unknown method is reported as such and not as a missing document or
    // position.
    const bool bPositional =
        method == "textDocument/completion" || method == "textDocument/hover" ||
        method == "textDocument/definition" || method == "textDocument/references";
    if (!bPositional)
        return *pError = RequestError{kMethodNotFound, "unknown method " + method}, nullptr;
    LspDocument* doc = At(params, &nLine, &offset, pError);
    // At has already filled *pError.
    if (!doc) return nullptr;
    const std::string& uri = params["textDocument"]["uri"].String();
    if (method == "textDocument/completion") return Completion(*doc, nLine, offset);
    if (method == "textDocument/hover") return Hover(*doc, nLine, offset);
    if (method == "textDocument/definition") return Definition(uri, *doc, nLine, offset);
    return References(uri, *doc, nLine, offset, params["context"]["includeDeclaration"].Bool());
}

// The returned pointer leads into m_documents and holds until that entry is erased. On failure it
// is nullptr, *pError is set and *pOffset is left alone.
LspDocument* Server::At(const Value& params, int* pLine, size_t* pOffset,
                        std::optional<RequestError>* pError) {
    auto it = m_documents.find(params["textDocument"]["uri"].String());
    if (it == m_documents.end()) {
        *pError = RequestError{kInvalidParams, "no such document"};
        return nullptr;
    }
    const Value& position = params["position"];
    *pLine = position["line"].Int(-1);
    // A missing line reads as -1 and is refused together with negative ones. The character needs a
    // test of its own, because Int() would quietly make a missing one 0.
    if (*pLine < 0 || !position["character"].IsNumber()) {
        *pError = RequestError{kInvalidParams, "no position"};
        return nullptr;
    }
    *pOffset = it->second.ByteOffsetOf(*pLine, position["character"].Int(), m_encoding);
    return &it->second;
}

Value Server::Position(const LspDocument& doc, int nLine, size_t byteOffset) const {
    return Object{{"line", nLine}, {"character", doc.ColumnOf(nLine, byteOffset, m_encoding)}};
}

Value Server::Range(const LspDocument& doc, int nLine, size_t begin, size_t end) const {
    return Object{{"start", Position(doc, nLine, begin)}, {"end", Position(doc, nLine, end)}};
}

Value Server::Location(const std::string& uri, const LspDocument& doc, const LabelUse& use) const {
    return Object{{"uri", uri}, {"range", Range(doc, use.nLine, use.begin, use.end)}};
}

// A publish replaces everything the editor shows for the URI, so the encoding warning and the
// compile errors have to go out in one list. An empty list is sent as well, which clears errors
// that have been mended.
void Server::Publish(const std::string& uri) {
    // Both callers have made or found the entry, so the lookup adds no document.
    LspDocument& doc = m_documents[uri];
    Array diagnostics;
    if (auto warning = m_encodingWarnings.find(uri); warning != m_encodingWarnings.end()) {
        const int nLine = warning->second.nLine;
        diagnostics.push_back(Object{{"range", Range(doc, nLine, 0, doc.Utf8Line(nLine).size())},
                                     {"severity", kSeverityWarning},
                                     {"source", "pelnor"},
                                     {"message", warning->second.message}});
    }
    for (const CompileError& error : doc.Compile()) {
        // The error is placed by its line alone, so the whole line is marked.
        const size_t end = doc.Utf8Line(error.nLine).size();
        diagnostics.push_back(Object{{"range", Range(doc, error.nLine, 0, end)},
                                     {"severity", kSeverityError},
                                     {"source", "pelnor"},
                                     {"message", error.message}});
    }
    Send(Object{{"jsonrpc", "2.0"},
                {"method", "textDocument/publishDiagnostics"},
                {"params", Object{{"uri", uri}, {"diagnostics", diagnostics}}}});
}

Value Server::Completion(const LspDocument& doc, int nLine, size_t offset) {
    Array items;
    // Within a label argument only the labels defined in this document are offered, and no
    // statements.
    if (doc.InLabelArgument(nLine, offset)) {
        for (const LabelUse& use : doc.LabelUses())
            if (use.bDefinition && !use.name.empty())
                items.push_back(Object{{"label", use.name}, {"kind", kCompletionReference}});
        return items;
    }
    for (const StatementInfo& s : Statements()) {
        std::string_view name = s.keyword;
        // The label and the filter text go without the parenthesis, while the inserted text keeps
        // it.
        if (name.ends_with("(")) name.remove_suffix(1);
        Value item = Object{{"label", name},
                            {"kind", kCompletionKeyword},
                            {"detail", s.syntax},
                            {"filterText", name}};
        if (m_bSnippets) {
            item.Set("insertText", SnippetOf(s));
            item.Set("insertTextFormat", kInsertSnippet);
        } else {
            item.Set("insertText", s.keyword);
        }
        const std::string& help = m_help.Markdown(s.HelpContext());
        // Without a help page the item is still offered, only without documentation.
        if (!help.empty()) item.Set("documentation", Object{{"kind", "markdown"}, {"value", help}});
        items.push_back(std::move(item));
    }
    return items;
}

Value Server::Hover(const LspDocument& doc, int nLine, size_t offset) {
    size_t begin = 0, end = 0;
    const StatementInfo* s = doc.StatementOfLine(nLine, &begin, &end);
    const std::string& line = doc.Utf8Line(nLine);
    if (!s) {
        // A family's page for a line such as INTX, as F1 opens it.
        begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos) return nullptr;
        // The word ends at a blank or a parenthesis: in "  INTX 5" it runs from 2 to 6. A word
        // that reaches the end of the line finds neither, so the line's size is used.
        end = line.find_first_of(" \t(", begin);
        if (end == std::string::npos) end = line.size();
    }
    // Only the start is a limit. An offset among the arguments shows the help too, though the
    // marked range is just the one from begin to end.
    if (offset < begin) return nullptr;  // the blanks before the statement
    const int context = HelpContextOfLine(std::string_view(line).substr(begin));
    if (context < 0) return nullptr;
    const std::string& help = m_help.Markdown(context);
    if (help.empty()) return nullptr;
    return Object{{"contents", Object{{"kind", "markdown"}, {"value", help}}},
                  {"range", Range(doc, nLine, begin, end)}};
}

Value Server::Definition(const std::string& uri, const LspDocument& doc, int nLine, size_t offset) {
    // Kept in a local variable because the pointer from UseAt leads into it.
    const std::vector<LabelUse> uses = doc.LabelUses();
    const LabelUse* at = UseAt(uses, nLine, offset);
    if (!at) return nullptr;
    for (const LabelUse& use : uses)  // the first of a name, as the compiler takes it
        if (use.bDefinition && use.name == at->name) return Location(uri, doc, use);
    // The name is used here but defined nowhere in the document.
    return nullptr;
}

Value Server::References(const std::string& uri, const LspDocument& doc, int nLine, size_t offset,
                         bool bWithDeclaration) {
    const std::vector<LabelUse> uses = doc.LabelUses();
    const LabelUse* at = UseAt(uses, nLine, offset);
    // Off any label the answer is null; on a label without matching uses it is an empty list.
    if (!at) return nullptr;
    Array locations;
    for (const LabelUse& use : uses)
        if (use.name == at->name && (bWithDeclaration || !use.bDefinition))
            locations.push_back(Location(uri, doc, use));
    return locations;
}

Value Server::Symbols(const LspDocument& doc) {
    Array symbols;
    for (const LabelUse& use : doc.LabelUses()) {
        // A definition whose name is still empty is left out, as Completion does too.
        if (!use.bDefinition || use.name.empty()) continue;
        const Value name = Range(doc, use.nLine, use.begin, use.end);
        // The protocol wants the selection range to lie within the full range, so the whole line
        // encloses the name.
        const Value line = Range(doc, use.nLine, 0, doc.Utf8Line(use.nLine).size());
        symbols.push_back(Object{{"name", use.name},
                                 {"kind", kSymbolFunction},
                                 {"range", line},
                                 {"selectionRange", name}});
    }
    return symbols;
}

}  // namespace

// Blocks until the client sends exit or the input ends, and returns the result of Serve. All
// session state lives in the local Server, so each call starts afresh.
int RunLanguageServer(int inFd, int outFd, const ServerOptions& options) {
    Server server(inFd, outFd, options);
    return server.Serve();
}

}  // namespace pelnor::lsp
