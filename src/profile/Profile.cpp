/*
 * Keeps an INI file as a list of its lines, so that setting a value touches one line and leaves
 * the text of comments and unknown keys alone. Load fills the list and notes the byte order mark
 * and the line ending. Find turns a section and key into line indexes, which the getters parse and
 * SetLine edits. The write methods then have Save write the whole list back. Load must come first:
 * Save refuses when there is no path or the last load had a problem.
 */
#include "profile/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/SafeFile.h"
#include "util/SafeRead.h"

namespace pelnor {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Only A to Z are folded; the bytes of multibyte UTF-8 characters are all 0x80 or above and must
// match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
}

// "[name]" gives name.
bool SectionName(std::string_view line, std::string_view& name) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') return false;
    // Text after the bracket is ignored: "[A] ; note" still names A.
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(trimmed.substr(1, close - 1));
    return true;
}

// "key = value" gives key and the raw value.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || IsComment(trimmed)) return false;
    // The first "=" splits the line, so "a=b=c" gives the key a and the value "b=c". A ";" after
    // the value is part of it, not a comment.
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(trimmed.substr(0, eq));
    value = Trim(trimmed.substr(eq + 1));
    return true;
}

// Takes off one outer pair only; quotes inside are not escaped and stay. This undoes Quote: a
// value "x" that has its own quotes is stored as ""x"" and comes back as "x".
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Quotes a value whose blanks at either end or quotes would be lost on reading.
std::string Quote(std::string_view value) {
    const bool bNeeds = !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                                           kBlanks.find(value.back()) != std::string_view::npos ||
                                           value.front() == '"');
    return bNeeds ? "\"" + std::string(value) + "\"" : std::string(value);
}

}  // namespace

std::string CProfile::DefaultPath() {
    // A variable that is set but empty counts as unset, here and below.
    if (const char* explicitPath = std::getenv("PELNOR_PROFILE"); explicitPath && *explicitPath)
        return explicitPath;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/Pelnor/Pelnor.ini";
}

// Reads a profile file whole: only a regular file (a FIFO would block, a
// device never end) of at most kMaxProfileBytes.
CProfile::LoadProblem CProfile::ReadWhole(const std::string& path, std::string& text) {
    switch (ReadRegularFile(path, kMaxProfileBytes, text)) {
        case 0:
        // A missing file or folder is no problem: Load goes on with empty text, and a later Save
        // may create the file. The problems below make Save refuse.
        case ENOENT:
        case ENOTDIR:
            return LoadProblem::None;
        case EISDIR:
        case EINVAL:
            return LoadProblem::NotRegular;
        case EFBIG:
            return LoadProblem::TooLarge;
        default:
            return LoadProblem::Unreadable;
    }
}

bool CProfile::Load(const std::string& path) {
    m_path = path;
    m_lines.clear();
    m_bCrLf = m_bBom = false;
    std::string text;
    m_loadProblem = ReadWhole(path, text);
    if (m_loadProblem != LoadProblem::None) return false;
    if (text.starts_with(kBom)) {
        m_bBom = true;
        text.erase(0, kBom.size());
    }
    size_t start = 0;
    // A final line break adds no empty line: "a\n" gives one line, as "a" does.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // One CR LF is enough for Save to write CR LF after every line.
            m_bCrLf = true;
        }
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

// Gives -1 for what is not found. For the lines "[A]", "x=1", "", "[B]", section A has nSection 0
// and nSectionEnd 2: blank lines at the end are not counted, so a new key goes in above them. The
// scan runs on after the key is found because the end is still needed. Of duplicate keys the first
// counts.
CProfile::Found CProfile::Find(std::string_view section, std::string_view key) const {
    Found found;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        if (SectionName(m_lines[i], name)) {
            if (found.nSection >= 0) break;  // the first section of that name counts
            if (EqualNoCase(name, section)) found.nSection = static_cast<long>(i);
            continue;
        }
        if (found.nSection < 0) continue;
        std::string_view lineKey, value;
        if (!Trim(m_lines[i]).empty()) found.nSectionEnd = static_cast<long>(i) + 1;
        if (found.nKey < 0 && KeyValue(m_lines[i], lineKey, value) && EqualNoCase(lineKey, key))
            found.nKey = static_cast<long>(i);
    }
    // A section with no lines but blank ones ends right after its header.
    if (found.nSection >= 0 && found.nSectionEnd < 0) found.nSectionEnd = found.nSection + 1;
    return found;
}

bool CProfile::HasKey(std::string_view section, std::string_view key) const {
    return Find(section, key).nKey >= 0;
}

std::string CProfile::GetString(std::string_view section, std::string_view key,
                                std::string_view sDefault) const {
    const Found found = Find(section, key);
    if (found.nKey < 0) return std::string(sDefault);
    std::string_view lineKey, value;
    // The result needs no check: Find reports a key only on a line that KeyValue has already
    // split.
    KeyValue(m_lines[found.nKey], lineKey, value);
    return std::string(Unquote(value));
}

int CProfile::GetInt(std::string_view section, std::string_view key, int nDefault) const {
    const Found found = Find(section, key);
    if (found.nKey < 0) return nDefault;
    std::string_view lineKey, value;
    KeyValue(m_lines[found.nKey], lineKey, value);
    value = Unquote(value);
    size_t i = 0;
    const bool bNegative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
    // At least one digit must follow the optional sign. Anything after the digits is ignored, so
    // "12px" gives 12 and "-" the default.
    if (i >= value.size() || value[i] < '0' || value[i] > '9') return nDefault;
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        // Holding the number at 2^31 keeps long digit strings from overflowing, yet leaves the
        // lowest int within reach. "-3000000000" ends as -2147483648; "3000000000" is cut once
        // more below, to 2147483647.
        if (number > 0x80000000LL) number = 0x80000000LL;
    }
    if (bNegative) number = -number;
    if (number > 0x7FFFFFFFLL) number = 0x7FFFFFFFLL;
    return static_cast<int>(number);
}

void CProfile::SetLine(std::string_view section, std::string_view key, const std::string& value) {
    const Found found = Find(section, key);
    if (found.nKey >= 0) {
        std::string_view lineKey, oldValue;
        KeyValue(m_lines[found.nKey], lineKey, oldValue);
        // Keeps the key as the file spells it but drops the blanks around it: "Speed = 3" set to 5
        // becomes "Speed=5". lineKey points into the line being replaced, so the new string has to
        // be built in full before the assignment.
        m_lines[found.nKey] = std::string(lineKey) + "=" + value;
        return;
    }
    const std::string line = std::string(key) + "=" + value;
    if (found.nSection >= 0) {
        m_lines.insert(m_lines.begin() + found.nSectionEnd, line);
        return;
    }
    while (!m_lines.empty() && Trim(m_lines.back()).empty()) m_lines.pop_back();
    // One blank line sets the new section off from the text before it; an empty profile starts
    // with the header itself.
    if (!m_lines.empty()) m_lines.emplace_back();
    m_lines.push_back("[" + std::string(section) + "]");
    m_lines.push_back(line);
}

bool CProfile::WriteInt(std::string_view section, std::string_view key, int nValue) {
    SetLine(section, key, std::to_string(nValue));
    return Save();
}

bool CProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A line break would split the value, and its rest would be read back as a line of its own.
    // The check comes before SetLine, so a refused value does not reach memory either.
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
    SetLine(section, key, Quote(value));
    return Save();
}

bool CProfile::Save() const {
    // A file that was not read is not replaced by one that lacks its contents.
    if (m_path.empty() || m_loadProblem != LoadProblem::None) return false;
    std::error_code ec;
    const std::filesystem::path target(m_path);
    // The error code keeps this call from throwing and is not looked at; the result rests on
    // SaveFileWhole alone.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string text = m_bBom ? std::string(kBom) : std::string();
    const char* eol = m_bCrLf ? "\r\n" : "\n";
    // Each line gets the same ending, the last one too, so mixed endings become uniform and a
    // missing final line break is added.
    for (const std::string& line : m_lines) text += line + eol;

    // Never replaces what is not a regular file (PELNOR_PROFILE=/dev/null stays a device).
    return SaveFileWhole(m_path, text) == 0;
}

}  // namespace pelnor
