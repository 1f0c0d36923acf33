// Writes the syntax files for other editors from the statement table, so that
// they highlight a sequence as the program's own editor does: a line that
// begins (after blanks) with "*" is a comment, with ":" a label, with "%" a
// log comment; otherwise a statement keyword at its start (ASCII letters in
// any case, the first keyword in table order that matches, as the editor
// takes it) and the quoted arguments after it.
//   make_syntax_files OUTDIR   writes pelnor.vim (Vim syntax), ftdetect-pelnor.vim
//                              and pelnor.tmLanguage.json (TextMate grammar)
//   make_syntax_files --keywords   prints every statement keyword, one a line
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "seq/StatementTable.h"

namespace {

using pelnor::Family;

constexpr int kCommentOpcode = 101, kLogOpcode = 102, kLabelOpcode = 103;

// The keywords of the statements that begin with a word, in the order the
// editor tries them: family by family, each family in table order.
std::vector<std::string> WordKeywords() {
    std::vector<std::string> keywords;
    for (int f = 0; f < pelnor::kFamilyCount; ++f)
        for (const pelnor::StatementInfo& s : pelnor::FamilyStatements(static_cast<Family>(f)))
            if (s.opcode != kCommentOpcode && s.opcode != kLogOpcode && s.opcode != kLabelOpcode)
                keywords.emplace_back(s.keyword);
    return keywords;
}

std::string LineMark(int opcode) {
    return std::string(pelnor::FindStatement(opcode)->keyword);
}

// A keyword in a regular expression: letters, digits and '_' as they are,
// anything else escaped.
std::string Escaped(const std::string& keyword, const char* escape) {
    std::string out;
    for (char ch : keyword) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') out += escape;
        out.push_back(ch);
    }
    return out;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

std::string VimSyntax() {
    std::vector<std::string> alternatives;
    // Very nomagic (\V): every character but the backslash stands for itself.
    for (const std::string& k : WordKeywords()) alternatives.push_back(k);
    std::string vim =
        "\" Vim syntax file for Pelnor sequences (*.seq), made from Pelnor's statement table.\n"
        "if exists(\"b:current_syntax\")\n  finish\nendif\n"
        "syn case ignore\n";
    vim += "syn match pelnorComment \"^\\s*\\V" + LineMark(kCommentOpcode) + "\\m.*$\"\n";
    vim += "syn match pelnorLabel \"^\\s*\\V" + LineMark(kLabelOpcode) + "\\m.*$\"\n";
    vim += "syn match pelnorLog \"^\\s*\\V" + LineMark(kLogOpcode) + "\\m.*$\"\n";
    vim += "syn match pelnorKeyword \"^\\s*\\zs\\V\\%(" + Joined(alternatives, "\\|") +
           "\\)\" nextgroup=pelnorArguments\n";
    vim += "syn match pelnorArguments \".*$\" contained contains=pelnorString\n";
    vim += "syn region pelnorString start=+\"+ end=+\"+ end=+$+ oneline contained\n";
    vim +=
        "hi def link pelnorComment Comment\nhi def link pelnorLabel Label\n"
        "hi def link pelnorLog SpecialComment\nhi def link pelnorKeyword Statement\n"
        "hi def link pelnorString String\n"
        "let b:current_syntax = \"pelnor\"\n";
    return vim;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out.push_back('\\');
        out.push_back(ch);
    }
    return out + "\"";
}

std::string TextMateGrammar() {
    std::vector<std::string> alternatives;
    for (const std::string& k : WordKeywords()) alternatives.push_back(Escaped(k, "\\"));
    auto line = [](const char* scope, int opcode) {
        return "    {\"name\": " + JsonString(scope) +
               ", \"match\": " + JsonString("^\\s*" + Escaped(LineMark(opcode), "\\") + ".*$") +
               "},\n";
    };
    std::string json = "{\n  \"name\": \"Pelnor sequence\",\n  \"scopeName\": \"source.pelnor\",\n";
    json += "  \"fileTypes\": [\"seq\"],\n  \"patterns\": [\n";
    json += line("comment.line.asterisk.pelnor", kCommentOpcode);
    json += line("entity.name.label.pelnor", kLabelOpcode);
    json += line("comment.line.percentage.log.pelnor", kLogOpcode);
    json += "    {\"begin\": " + JsonString("(?i)^\\s*(" + Joined(alternatives, "|") + ")") +
            ", \"beginCaptures\": {\"1\": {\"name\": \"keyword.control.pelnor\"}}, "
            "\"end\": \"$\", \"patterns\": [{\"name\": \"string.quoted.double.pelnor\", "
            "\"match\": \"\\\"[^\\\"]*(\\\"|$)\"}]}\n";
    json += "  ]\n}\n";
    return json;
}

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--keywords") == 0) {
        for (const std::string& k : WordKeywords()) std::printf("%s\n", k.c_str());
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: make_syntax_files OUTDIR | --keywords\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const bool bOk =
        Write(dir + "/pelnor.vim", VimSyntax()) &&
        Write(dir + "/ftdetect-pelnor.vim", "au BufRead,BufNewFile *.seq setfiletype pelnor\n") &&
        Write(dir + "/pelnor.tmLanguage.json", TextMateGrammar());
    if (!bOk) std::fprintf(stderr, "make_syntax_files: cannot write into %s\n", dir.c_str());
    return bOk ? 0 : 1;
}
