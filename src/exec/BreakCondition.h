// The condition of a conditional breakpoint: a small expression over the run
// state, read from the text the user gives the breakpoint.
//
//   condition := term { "or" term }
//   term      := factor { "and" factor }
//   factor    := "not" factor | "(" condition ")" | test
//   test      := "rx" "has" bytes          the receive buffer holds the bytes
//              | "rxlen" compare number    bytes in the receive buffer
//              | "hits" compare number     times the line was reached, this one included
//              | line state                a modem line (no open port: never true)
//   bytes     := "text" (\r \n \t \\ \" \xNN) | hex pairs such as 4F 4B 0D
//   line      := "cts" | "dsr" | "ring" | "rlsd"
//   state     := "on" | "high" | "off" | "low"
//   compare   := "=" | "==" | "!=" | "<" | "<=" | ">" | ">="
//
// Words are read without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

// What a condition can look at when its line is reached.
struct BreakState {
    std::span<const uint8_t> recv;  // the receive buffer
    int32_t nModemLines = -1;       // MS_ bits; -1 without an open port
    int nHits = 0;                  // times the breakpoint's line was reached
};

struct BreakConditionError {
    std::string textCp932;  // what is wrong, for the user
    int nColumn = 0;        // 1-based character where it was found
};

class CBreakCondition {
  public:
    // The condition of a text, or the error that stops it.
    static std::optional<CBreakCondition> Parse(std::string_view text,
                                                BreakConditionError* pError = nullptr);
    bool Holds(const BreakState& state) const { return Eval(m_nRoot, state); }
    const std::string& Text() const { return m_text; }

  private:
    enum class Kind { Or, And, Not, RxHas, RxLen, Hits, Line };
    enum class Compare { Eq, Ne, Lt, Le, Gt, Ge };
    struct Node {
        Kind kind = Kind::Or;
        int nLeft = -1, nRight = -1;  // operands of Or, And (both) and Not (left)
        Compare compare = Compare::Eq;
        int64_t nValue = 0;  // RxLen and Hits: the number; Line: the MS_ bit
        bool bOn = true;     // Line: the state asked for
        std::string bytes;   // RxHas
    };
    bool Eval(int nNode, const BreakState& state) const;
    friend class CBreakConditionParser;

    std::vector<Node> m_nodes;
    int m_nRoot = -1;
    std::string m_text;
};

}  // namespace pelnor
