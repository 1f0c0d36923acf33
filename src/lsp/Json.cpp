/*
 * Turns JSON text into Value trees and Value trees back into text. Parse runs a Reader once over
 * the text from left to right, each nested array or object being one more level of recursion, and
 * Write walks a tree the same way while appending to a single string. The accessors of Value
 * answer a wrong type with a fallback or a shared empty constant, so lookups can be chained
 * without checks. Arrays and objects sit behind shared pointers: copying a Value shares its
 * container, and Set takes a copy of its own before it changes a shared one.
 */
#include "lsp/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pelnor::json {
namespace {

// The accessors return references, so the empty results must be objects that outlive the call;
// these constants serve every miss.
const std::string kEmptyString;
const Array kEmptyArray;
const Object kEmptyObject;
const Value kNull;
constexpr int kMaxDepth = 200;  // deeper text is refused rather than recursed into

// A cursor over the text. Each reading method moves m_pos forward and returns false at the first
// fault without stepping back, so the position after a failure tells where reading stopped. Only a
// view is held: the text must outlive the reader.
class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool ReadDocument(Value* pValue) {
        if (!ReadValue(pValue, 0)) return false;
        SkipBlanks();
        // Anything but blanks after the value is a fault: "1 2" stops at offset 2 and is refused.
        return m_pos == m_text.size();
    }
    size_t Position() const { return m_pos; }

  private:
    void SkipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    // Blanks are skipped even when the character does not match, but the character itself is
    // consumed only on a match.
    bool Take(char c) {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) return ++m_pos, true;
        return false;
    }
    bool TakeWord(std::string_view word) {
        // substr shortens itself at the end of the text, so a word cut off there compares unequal
        // instead of reading past the end.
        if (m_text.substr(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }

    bool ReadValue(Value* pValue, int depth) {
        // The outermost value has depth 0, and each array or object reads its contents one deeper.
        // The limit bounds the use of the call stack on text such as a long run of opening
        // brackets.
        if (depth > kMaxDepth) return false;
        SkipBlanks();
        if (m_pos >= m_text.size()) return false;
        switch (m_text[m_pos]) {
            case '{':
                return ReadObject(pValue, depth);
            case '[':
                return ReadArray(pValue, depth);
            case '"': {
                std::string s;
                if (!ReadString(&s)) return false;
                *pValue = Value(std::move(s));
                return true;
            }
            case 't':
                // The comma expression assigns the value and yields true; when the word does not
                // match, *pValue is left alone.
                return TakeWord("true") && (*pValue = Value(true), true);
            case 'f':
                return TakeWord("false") && (*pValue = Value(false), true);
            case 'n':
                return TakeWord("null") && (*pValue = Value(), true);
            default:
                // Every other character lands here, and ReadNumber refuses what does not begin
                // with a digit or a minus sign and a digit.
                return ReadNumber(pValue);
        }
    }

    bool ReadObject(Value* pValue, int depth) {
        // ReadValue has already seen the opening brace, so it is stepped over unchecked.
        ++m_pos;
        Object object;
        if (!Take('}')) {
            do {
                // ReadString expects the quote right at the cursor and skips no blanks itself.
                SkipBlanks();
                std::string key;
                if (!ReadString(&key) || !Take(':')) return false;
                Value member;
                if (!ReadValue(&member, depth + 1)) return false;
                // A repeated key overwrites the earlier member: {"a":1,"a":2} gives 2. After a
                // comma the loop demands another member, so {"a":1,} fails at the brace.
                object[key] = std::move(member);
            } while (Take(','));
            if (!Take('}')) return false;
        }
        *pValue = Value(std::move(object));
        return true;
    }

    bool ReadArray(Value* pValue, int depth) {
        ++m_pos;
        Array array;
        if (!Take(']')) {
            do {
                Value item;
                // In [1,] the value after the comma would begin with the closing bracket, which
                // ReadNumber refuses, so a trailing comma is a fault.
                if (!ReadValue(&item, depth + 1)) return false;
                array.push_back(std::move(item));
            } while (Take(','));
            if (!Take(']')) return false;
        }
        *pValue = Value(std::move(array));
        return true;
    }

    // The extent of the number is found by hand first, because from_chars alone would also take
    // words such as "inf" and "nan".
    bool ReadNumber(Value* pValue) {
        const size_t begin = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
        auto digits = [this] {
            size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
            return m_pos > from;
        };
        if (!digits()) return false;
        // A point needs at least one digit after it: "1.5" passes and "1." is refused.
        if (m_pos < m_text.size() && m_text[m_pos] == '.' && (++m_pos, !digits())) return false;
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
            if (!digits()) return false;
        }
        double d = 0;
        auto result = std::from_chars(m_text.data() + begin, m_text.data() + m_pos, d);
        // A number outside the range of a double, such as 1e999, is refused here rather than
        // turned into infinity.
        if (result.ec != std::errc()) return false;
        *pValue = Value(d);
        return true;
    }

    // Reads exactly four hex digits of either case: "00e9" gives 14 * 16 + 9 = 233.
    bool ReadHex4(uint32_t* pCode) {
        if (m_pos + 4 > m_text.size()) return false;
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        *pCode = code;
        return true;
    }

    // A \u escape, with the second half of a surrogate pair when there is one.
    bool ReadEscapedCode(std::string* pOut) {
        uint32_t code = 0;
        if (!ReadHex4(&code)) return false;
        if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (!TakeWord("\\u") || !ReadHex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
            // A low half without a high half before it is no character and has no UTF-8 form.
            return false;
        }
        AppendUtf8(pOut, code);
        return true;
    }

    // Writes one to four bytes by the size of the code: 0xE9 becomes 0xC3 0xA9. The callers'
    // checks keep surrogates out and the code at or below 0x10FFFF.
    static void AppendUtf8(std::string* pOut, uint32_t code) {
        if (code < 0x80) {
            pOut->push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            pOut->push_back(static_cast<char>(0xC0 | (code >> 6)));
            pOut->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            pOut->push_back(static_cast<char>(0xE0 | (code >> 12)));
            pOut->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            pOut->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            pOut->push_back(static_cast<char>(0xF0 | (code >> 18)));
            pOut->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            pOut->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            pOut->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Appends to *pOut, so the caller passes an empty string; after a failure it may hold the part
    // read so far.
    bool ReadString(std::string* pOut) {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') return false;
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return true;
            // Raw control characters must be escaped in JSON. The cast matters where char is
            // signed, as the bytes of UTF-8 text would otherwise be negative and be refused too.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                pOut->push_back(c);
                continue;
            }
            if (m_pos >= m_text.size()) return false;
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    pOut->push_back(e);
                    break;
                case 'b':
                    pOut->push_back('\b');
                    break;
                case 'f':
                    pOut->push_back('\f');
                    break;
                case 'n':
                    pOut->push_back('\n');
                    break;
                case 'r':
                    pOut->push_back('\r');
                    break;
                case 't':
                    pOut->push_back('\t');
                    break;
                case 'u':
                    if (!ReadEscapedCode(pOut)) return false;
                    break;
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

void WriteString(const std::string& s, std::string* pOut) {
    pOut->push_back('"');
    for (char c : s) {
        switch (c) {
            case '"':
                *pOut += "\\\"";
                break;
            case '\\':
                *pOut += "\\\\";
                break;
            case '\n':
                *pOut += "\\n";
                break;
            case '\r':
                *pOut += "\\r";
                break;
            case '\t':
                *pOut += "\\t";
                break;
            default:
                // As in the reader, the cast keeps UTF-8 bytes from being taken for control
                // characters; they are written unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    *pOut += escape;
                } else {
                    pOut->push_back(c);
                }
        }
    }
    pOut->push_back('"');
}

void WriteValue(const Value& v, std::string* pOut) {
    if (v.IsNull()) {
        *pOut += "null";
    } else if (v.IsBool()) {
        *pOut += v.Bool() ? "true" : "false";
    } else if (v.IsNumber()) {
        const double d = v.Number();
        char number[32];
        // to_chars gives the shortest text that reads back as the same double, so 3.0 is written
        // as 3, which integer fields need. JSON has no infinity or NaN, so these are written as 0.
        auto result = std::isfinite(d) ? std::to_chars(number, number + sizeof number, d)
                                       : std::to_chars(number, number + sizeof number, 0);
        pOut->append(number, result.ptr);
    } else if (v.IsString()) {
        WriteString(v.String(), pOut);
    } else if (v.IsArray()) {
        pOut->push_back('[');
        bool first = true;
        for (const Value& item : v.Items()) {
            if (!first) pOut->push_back(',');
            first = false;
            WriteValue(item, pOut);
        }
        pOut->push_back(']');
    } else {
        pOut->push_back('{');
        bool first = true;
        // The map is sorted, so members come out in key order, not in the order they were set or
        // read.
        for (const auto& [key, member] : v.Members()) {
            if (!first) pOut->push_back(',');
            first = false;
            WriteString(key, pOut);
            pOut->push_back(':');
            WriteValue(member, pOut);
        }
        pOut->push_back('}');
    }
}

}  // namespace

bool Value::Bool(bool fallback) const {
    return IsBool() ? std::get<bool>(m_data) : fallback;
}
double Value::Number(double fallback) const {
    return IsNumber() ? std::get<double>(m_data) : fallback;
}
int Value::Int(int fallback) const {
    if (!IsNumber()) return fallback;
    const double d = std::get<double>(m_data);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. NaN fails both comparisons and gives the fallback; a fraction is cut off, 2.7
    // giving 2.
    return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int>(d) : fallback;
}
const std::string& Value::String() const {
    return IsString() ? std::get<std::string>(m_data) : kEmptyString;
}
const Array& Value::Items() const {
    return IsArray() ? *std::get<std::shared_ptr<Array>>(m_data) : kEmptyArray;
}
const Object& Value::Members() const {
    return IsObject() ? *std::get<std::shared_ptr<Object>>(m_data) : kEmptyObject;
}

const Value& Value::operator[](std::string_view key) const {
    const Object& members = Members();
    auto it = members.find(key);
    // A miss yields kNull, whose own lookup yields kNull again, so v["a"]["b"] is valid when "a"
    // is absent.
    return it == members.end() ? kNull : it->second;
}

Value& Value::Set(std::string_view key, Value value) {
    // Whatever the value held before, a string or an array for example, is dropped here.
    if (!IsObject()) m_data = std::make_shared<Object>();
    std::shared_ptr<Object>& shared = std::get<std::shared_ptr<Object>>(m_data);
    // Without this step a Set on one Value would show in every copy of it. Only this level is
    // copied; nested containers stay shared until a Set on them.
    if (shared.use_count() > 1) shared = std::make_shared<Object>(*shared);  // copies stay apart
    Object& members = *shared;
    Value& slot = members[std::string(key)];
    slot = std::move(value);
    return slot;
}

bool Parse(std::string_view text, Value* pValue, size_t* pErrorOffset) {
    Reader reader(text);
    // Reading into a local value leaves *pValue untouched when the text is refused.
    Value value;
    if (!reader.ReadDocument(&value)) {
        if (pErrorOffset) *pErrorOffset = reader.Position();
        return false;
    }
    *pValue = std::move(value);
    return true;
}

std::string Write(const Value& value) {
    std::string out;
    WriteValue(value, &out);
    return out;
}

}  // namespace pelnor::json
