// Faults a tap puts on the line on purpose, one direction each:
//
//   DIR:KIND[@N|%P][:VALUE]
//
// DIR is a>b (from the program under test to the equipment) or b>a. KIND:
//   drop   the byte is not passed on
//   dup    the byte is passed on twice
//   flip   one bit of the byte is inverted (VALUE: the bit, 0 to 7; else drawn)
//   delay  the bytes wait VALUE = MS[+JITTER] milliseconds (jitter drawn from 0 to JITTER)
//   split  each byte of the read goes out in a write of its own
//   break  a break of VALUE ms (default 250) is sent before the byte
//   hold   the byte, and what follows it, waits VALUE ms
// @N picks the N-th byte of the direction (from 1), %P each byte with the
// probability P percent. drop, dup, flip, break and hold need one of them;
// delay and split take every byte without (split takes @N only: the read
// that holds that byte). What is drawn comes from the seed, byte by byte, so
// the same seed and the same bytes give the same faults.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

enum class TapFaultKind { Drop, Dup, Flip, Delay, Split, Break, Hold };

struct TapFaultRule {
    int nDirection = 0;  // 0 a>b, 1 b>a
    TapFaultKind kind = TapFaultKind::Drop;
    uint64_t nNth = 0;     // the N-th byte (from 1); 0: not by position
    double dPercent = -1;  // each byte with this probability; -1: not by chance
    int nBit = -1;         // flip: the bit, -1 drawn
    int nMs = 0;           // delay, hold, break: milliseconds
    int nJitterMs = 0;     // delay: up to this much more, drawn
    std::string sText;     // as given, for the notes
};

// Reads one RULE: true, or false with sWhy naming the part that is wrong.
bool ParseTapFault(std::string_view text, TapFaultRule& rule, std::string& sWhy);
std::string_view TapFaultKindName(TapFaultKind kind);

// One byte after the faults of its direction.
struct TapByteFate {
    uint8_t byte = 0;
    int nCopies = 1;  // 0 dropped, 2 duplicated
    // How long it waits before it is written; the bytes after it never pass
    // it, so a held byte holds them too.
    int64_t nDelayUs = 0;
    int nBreakMs = 0;     // a break is sent before it
    bool bSplit = false;  // written one byte a write
};

// The faults of one direction: what each byte that passes meets, in order.
class CTapFaults {
  public:
    CTapFaults(std::vector<TapFaultRule> rules, int nDirection, uint64_t nSeed);
    bool Empty() const { return m_rules.empty(); }
    // The fate of the bytes of one read, in order; notes get one text per
    // fault put on them ("drop byte 5 (0x41)"), in the order they touch.
    void Apply(const uint8_t* pBytes, size_t n, std::vector<TapByteFate>& fates,
               std::vector<std::string>& notes);

  private:
    bool Picks(size_t nRule, uint64_t nByte);

    std::vector<TapFaultRule> m_rules;      // of this direction only
    std::vector<std::mt19937_64> m_random;  // one per rule
    uint64_t m_nBytes = 0;                  // bytes of the direction so far
};

}  // namespace pelnor
