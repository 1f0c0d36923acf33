// The reading and the test of a conditional breakpoint's condition.
#include "exec/BreakCondition.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "comm/CommDlg.h"
#include "res/DebugMessages.h"

namespace pelnor {

namespace {

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 0x7F can have.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Compares without regard to case; the sizes are checked first, since std::equal reads as many
// characters of b as a has.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Gives 0 to 15, or -1 for a character that is no hex digit; callers use the sign as the test.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

// A recursive descent over the text; the first error ends it.
class CBreakConditionParser {
  public:
    CBreakConditionParser(std::string_view text, CBreakCondition& out) : m_text(text), m_out(out) {}

    bool Run(BreakConditionError* pError) {
        SkipSpace();
        // Fail reads m_nErrorPos, which Error has not set yet at this point. For an empty text the
        // column is 1, for three blanks 4.
        m_nErrorPos = m_nPos;
        if (AtEnd()) return Fail(dbgmsg::kCondEmpty, pError);
        const int nRoot = Condition();
        SkipSpace();
        // A complete condition followed by more text is an error too: in "cts on 5" the column is
        // 8, that of the 5.
        if (m_pFailure == nullptr && !AtEnd()) Error(dbgmsg::kCondTrailing);
        if (m_pFailure) return Fail(*m_pFailure, pError);
        m_out.m_nRoot = nRoot;
        return true;
    }

  private:
    using Kind = CBreakCondition::Kind;
    using Compare = CBreakCondition::Compare;

    bool AtEnd() const { return m_nPos >= m_text.size(); }
    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_nPos]))) ++m_nPos;
    }
    bool Fail(const FixedText& message, BreakConditionError* pError) {
        if (pError) {
            pError->nColumn = static_cast<int>(m_nErrorPos) + 1;
            pError->textCp932 = FormatText(message, pError->nColumn);
        }
        return false;
    }
    int Error(const FixedText& message) {
        // The first error is kept. Callers up the descent return -1 in turn, and a later report
        // must not replace the message or its position.
        if (!m_pFailure) {
            m_pFailure = &message;
            m_nErrorPos = m_nPos;
        }
        return -1;
    }
    // The next word (letters, digits, '_'), not taken.
    std::string_view PeekWord() {
        // The blanks are skipped for good even though the word stays, so a failed TakeWord can
        // still move m_nPos up to the next word.
        SkipSpace();
        size_t nEnd = m_nPos;
        while (nEnd < m_text.size() && IsWordChar(m_text[nEnd])) ++nEnd;
        return m_text.substr(m_nPos, nEnd - m_nPos);
    }
    bool TakeWord(std::string_view word) {
        const std::string_view next = PeekWord();
        // Whole words are compared, so "rx" does not match the start of "rxlen", nor "or" that of
        // "order".
        if (next.empty() || !SameWord(next, word)) return false;
        m_nPos += next.size();
        return true;
    }
    static CBreakCondition::Node NewNode(Kind kind) {
        CBreakCondition::Node node;
        node.kind = kind;
        return node;
    }
    int Add(CBreakCondition::Node node) {
        m_out.m_nodes.push_back(std::move(node));
        return static_cast<int>(m_out.m_nodes.size()) - 1;
    }
    int Binary(Kind kind, int nLeft, int nRight) {
        // A side that failed carries -1, which is passed on so that no node ever refers to a
        // missing child.
        if (nLeft < 0 || nRight < 0) return -1;
        CBreakCondition::Node node = NewNode(kind);
        node.nLeft = nLeft;
        node.nRight = nRight;
        return Add(std::move(node));
    }

    // The levels give the binding: or is the loosest, then and, then not. Children are stored
    // before their parents: "rxlen>=3 and cts on or hits=5" stores the length test as 0, the line
    // test as 1, the and as 2, the hits test as 3 and the or as 4, the root.
    int Condition() {
        int nLeft = Term();
        while (!m_pFailure && TakeWord("or")) nLeft = Binary(Kind::Or, nLeft, Term());
        return nLeft;
    }
    int Term() {
        int nLeft = Factor();
        while (!m_pFailure && TakeWord("and")) nLeft = Binary(Kind::And, nLeft, Factor());
        return nLeft;
    }
    int Factor() {
        SkipSpace();
        if (AtEnd()) return Error(dbgmsg::kCondEnd);
        if (TakeWord("not")) {
            // Calls Factor and not Condition, so not covers just the next test or bracket: "not
            // cts on and dsr on" negates the cts test alone. It also allows "not not".
            const int nOperand = Factor();
            if (nOperand < 0) return -1;
            CBreakCondition::Node node = NewNode(Kind::Not);
            node.nLeft = nOperand;
            return Add(std::move(node));
        }
        if (m_text[m_nPos] == '(') {
            ++m_nPos;
            const int nInner = Condition();
            SkipSpace();
            if (nInner < 0) return -1;
            if (AtEnd() || m_text[m_nPos] != ')') return Error(dbgmsg::kCondParen);
            ++m_nPos;
            // Brackets need no node of their own; the shape of the tree already holds the
            // grouping.
            return nInner;
        }
        return Test();
    }
    int Test() {
        const size_t nStart = m_nPos;
        if (TakeWord("rx")) {
            if (!TakeWord("has")) return Error(dbgmsg::kCondHas);
            CBreakCondition::Node node = NewNode(Kind::RxHas);
            if (!Bytes(&node.bytes)) return -1;
            return Add(std::move(node));
        }
        for (const auto& [word, kind] : {std::pair{"rxlen", Kind::RxLen}, {"hits", Kind::Hits}})
            if (TakeWord(word)) {
                CBreakCondition::Node node = NewNode(kind);
                if (!Comparison(&node)) return -1;
                return Add(std::move(node));
            }
        static const std::pair<const char*, uint32_t> kLines[] = {
            {"cts", MS_CTS_ON}, {"dsr", MS_DSR_ON}, {"ring", MS_RING_ON}, {"rlsd", MS_RLSD_ON}};
        for (const auto& [word, bit] : kLines)
            if (TakeWord(word)) {
                CBreakCondition::Node node = NewNode(Kind::Line);
                node.nValue = bit;
                if (TakeWord("on") || TakeWord("high"))
                    node.bOn = true;
                else if (TakeWord("off") || TakeWord("low"))
                    node.bOn = false;
                else
                    return Error(dbgmsg::kCondLineState);
                return Add(std::move(node));
            }
        // Back to the start of the word, so that the reported column is that of the unknown test.
        m_nPos = nStart;
        return Error(dbgmsg::kCondUnknown);
    }
    bool Comparison(CBreakCondition::Node* pNode) {
        SkipSpace();
        // The order matters, as the first match is taken: "<=" must be tried before "<", or "<=5"
        // would be read as "<" with "=5" as its number. A single "=" means the same as "==".
        static const std::pair<const char*, Compare> kOps[] = {
            {"==", Compare::Eq}, {"!=", Compare::Ne}, {"<=", Compare::Le}, {">=", Compare::Ge},
            {"=", Compare::Eq},  {"<", Compare::Lt},  {">", Compare::Gt}};
        bool bFound = false;
        for (const auto& [op, compare] : kOps)
            if (m_text.substr(m_nPos, std::char_traits<char>::length(op)) == op) {
                pNode->compare = compare;
                m_nPos += std::char_traits<char>::length(op);
                bFound = true;
                break;
            }
        // Error returns -1, so the comparison is a short way to report the error and return false.
        if (!bFound) return Error(dbgmsg::kCondCompare) >= 0;
        SkipSpace();
        size_t nEnd = m_nPos;
        while (nEnd < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[nEnd])))
            ++nEnd;
        // One to nine digits, which strtoll reads without overflow, and no letter, digit or
        // underscore directly behind: "12ms" is refused. A sign is no digit, so negative numbers
        // are refused as well.
        if (nEnd == m_nPos || nEnd - m_nPos > 9 ||
            (nEnd < m_text.size() && IsWordChar(m_text[nEnd])))
            return Error(dbgmsg::kCondNumber) >= 0;
        pNode->nValue =
            std::strtoll(std::string(m_text.substr(m_nPos, nEnd - m_nPos)).c_str(), nullptr, 10);
        m_nPos = nEnd;
        return true;
    }
    // A quoted text with escapes, or pairs of hex digits up to the next other word.
    bool Bytes(std::string* pBytes) {
        SkipSpace();
        if (!AtEnd() && m_text[m_nPos] == '"') return QuotedBytes(pBytes);
        for (;;) {
            const std::string_view word = PeekWord();
            // Takes words of exactly two hex digits: "0D 0A and cts on" gives two bytes and stops
            // at "and", while "0D0A" is one word of four and gives none. The word "or" ends the
            // list too, as its letters are no hex digits.
            if (word.size() != 2 || HexValue(word[0]) < 0 || HexValue(word[1]) < 0) break;
            pBytes->push_back(static_cast<char>(HexValue(word[0]) * 16 + HexValue(word[1])));
            m_nPos += 2;
        }
        if (pBytes->empty()) return Error(dbgmsg::kCondBytes) >= 0;
        return true;
    }
    bool QuotedBytes(std::string* pBytes) {
        const size_t nQuote = m_nPos++;
        while (!AtEnd() && m_text[m_nPos] != '"') {
            char c = m_text[m_nPos++];
            if (c == '\\') {
                // A backslash as the last character leaves the loop and is then reported as a
                // missing closing quote.
                if (AtEnd()) break;
                const char e = m_text[m_nPos++];
                if (e == 'r')
                    c = '\r';
                else if (e == 'n')
                    c = '\n';
                else if (e == 't')
                    c = '\t';
                else if (e == 'x' && m_nPos + 1 < m_text.size() && HexValue(m_text[m_nPos]) >= 0 &&
                         HexValue(m_text[m_nPos + 1]) >= 0) {
                    // Exactly two digits are taken: "\x41B" gives the byte 0x41 and then the
                    // letter B.
                    c = static_cast<char>(HexValue(m_text[m_nPos]) * 16 +
                                          HexValue(m_text[m_nPos + 1]));
                    m_nPos += 2;
                } else if (e == '\\' || e == '"')
                    c = e;
                else {
                    // Back over the backslash and the character behind it, so that the column
                    // points at the escape.
                    m_nPos -= 2;
                    return Error(dbgmsg::kCondEscape) >= 0;
                }
            }
            pBytes->push_back(c);
        }
        if (AtEnd()) {
            // The error is reported at the opening quote, as the scan has run to the end of the
            // text.
            m_nPos = nQuote;
            return Error(dbgmsg::kCondQuote) >= 0;
        }
        ++m_nPos;  // the closing quote
        // An empty text is refused, so a search in RxHas has at least one byte to look for.
        if (pBytes->empty()) {
            m_nPos = nQuote;
            return Error(dbgmsg::kCondBytes) >= 0;
        }
        return true;
    }

    std::string_view m_text;
    CBreakCondition& m_out;
    size_t m_nPos = 0;
    size_t m_nErrorPos = 0;
    const FixedText* m_pFailure = nullptr;
};

std::optional<CBreakCondition> CBreakCondition::Parse(std::string_view text,
                                                      BreakConditionError* pError) {
    CBreakCondition condition;
    condition.m_text = std::string(text);
    // The parser fills the nodes of the local condition through a reference. After an error that
    // condition is dropped whole, so a caller never gets half a tree.
    if (!CBreakConditionParser(text, condition).Run(pError)) return std::nullopt;
    return condition;
}

// Walks the tree from the given node; nNode must be a valid index, which holds for the root and
// children a successful parse stored. And and or stop as soon as the left side decides.
bool CBreakCondition::Eval(int nNode, const BreakState& state) const {
    const Node& node = m_nodes[static_cast<size_t>(nNode)];
    auto compare = [&](int64_t nHave) {
        switch (node.compare) {
            case Compare::Eq:
                return nHave == node.nValue;
            case Compare::Ne:
                return nHave != node.nValue;
            case Compare::Lt:
                return nHave < node.nValue;
            case Compare::Le:
                return nHave <= node.nValue;
            case Compare::Gt:
                return nHave > node.nValue;
            case Compare::Ge:
                return nHave >= node.nValue;
        }
        return false;
    };
    switch (node.kind) {
        case Kind::Or:
            return Eval(node.nLeft, state) || Eval(node.nRight, state);
        case Kind::And:
            return Eval(node.nLeft, state) && Eval(node.nRight, state);
        case Kind::Not:
            return !Eval(node.nLeft, state);
        case Kind::RxHas:
            return std::search(state.recv.begin(), state.recv.end(), node.bytes.begin(),
                               node.bytes.end(), [](uint8_t a, char b) {
                                   // The pattern is held as char, which may be signed: without the
                                   // cast a byte such as 0xFF would compare as -1 and never equal
                                   // 255.
                                   return a == static_cast<uint8_t>(b);
                               }) != state.recv.end();
        case Kind::RxLen:
            return compare(static_cast<int64_t>(state.recv.size()));
        case Kind::Hits:
            return compare(state.nHits);
        case Kind::Line:
            // A negative value means there are no line states to test: the test is then false for
            // on and off alike.
            if (state.nModemLines < 0) return false;
            // True when the state of the bit equals the one asked for, so "cts off" holds while
            // the CTS bit is clear.
            return ((static_cast<uint32_t>(state.nModemLines) & node.nValue) != 0) == node.bOn;
    }
    return false;
}

}  // namespace pelnor
