/*
 * Reads the text of a fault rule into a TapFaultRule, then decides read by read what becomes of
 * the bytes of one direction. ParseTapFault cuts the text at its colons and at @ or %, hands the
 * pieces to ParseSelection and ParseValue, and leaves it to CheckComplete to see that nothing
 * needed is absent. CTapFaults keeps the rules of its direction, with one random generator for
 * each, and Apply runs the bytes through them in rule order, giving back fates and notes. The byte
 * count and the generators carry over from one Apply to the next, so reads must be passed in the
 * order they arrived.
 */
#include "tap/TapFaults.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pelnor {

namespace {

struct KindName {
    TapFaultKind kind;
    std::string_view name;
};
// Used both to read a kind and to name it. A kind without an entry here would be refused by
// ParseTapFault and named "?".
constexpr KindName kKinds[] = {
    {TapFaultKind::Drop, "drop"},   {TapFaultKind::Dup, "dup"},     {TapFaultKind::Flip, "flip"},
    {TapFaultKind::Delay, "delay"}, {TapFaultKind::Split, "split"}, {TapFaultKind::Break, "break"},
    {TapFaultKind::Hold, "hold"},
};

// The whole text must be the number: "12x" and an empty text fail. n may already hold a number
// outside the range when this returns false, so it counts only on true.
bool ReadInt(std::string_view text, int nLow, int nHigh, int& n) {
    const auto [p, err] = std::from_chars(text.data(), text.data() + text.size(), n);
    return err == std::errc{} && p == text.data() + text.size() && n >= nLow && n <= nHigh;
}

// The result is false in all cases, so that a parser can set the reason and give up in one
// statement.
bool Refuse(std::string& sWhy, std::string why) {
    sWhy = std::move(why);
    return false;
}

// "@N" or "%P" after the kind.
bool ParseSelection(std::string_view sel, TapFaultRule& rule, std::string& sWhy) {
    // sel[0] is there to read: ParseTapFault cuts sel at the @ or % it found.
    const std::string_view number = sel.substr(1);
    if (sel[0] == '@') {
        const auto [p, err] =
            std::from_chars(number.data(), number.data() + number.size(), rule.nNth);
        // 0 is refused because nNth = 0 in a rule means "not by position". A minus sign fails too,
        // as from_chars takes none for an unsigned type.
        if (err != std::errc{} || p != number.data() + number.size() || rule.nNth == 0)
            return Refuse(sWhy, "'" + std::string(sel) + "': @ takes a byte number from 1");
        return true;
    }
    // strtod reads up to a terminating zero, which a view into the middle of the rule text does
    // not have.
    const std::string copy(number);
    char* pEnd = nullptr;
    rule.dPercent = std::strtod(copy.c_str(), &pEnd);
    // Written as !(x > 0) and not x <= 0 so that NaN, which strtod reads from "nan", is refused as
    // well. 100 is accepted and takes every byte.
    if (copy.empty() || *pEnd != '\0' || !(rule.dPercent > 0) || rule.dPercent > 100)
        return Refuse(sWhy, "'" + std::string(sel) + "': % takes a probability from 0 to 100");
    return true;
}

// Goes by rule.kind, so the kind must be set before this is called. The value may be empty, when
// the text ends in its colon; the number kinds then refuse it.
bool ParseValue(std::string_view value, TapFaultRule& rule, std::string& sWhy) {
    const std::string part = "':" + std::string(value) + "'";
    switch (rule.kind) {
        case TapFaultKind::Flip:
            if (!ReadInt(value, 0, 7, rule.nBit)) return Refuse(sWhy, part + ": a bit from 0 to 7");
            return true;
        case TapFaultKind::Delay: {
            // Without a plus, find gives npos and substr(0, npos) is the whole value. "20+5" sets
            // nMs to 20 and nJitterMs to 5; "20+" is refused, since nothing follows the plus.
            const size_t plus = value.find('+');
            if (!ReadInt(value.substr(0, plus), 0, 600000, rule.nMs) ||
                (plus != std::string_view::npos &&
                 !ReadInt(value.substr(plus + 1), 0, 600000, rule.nJitterMs)))
                return Refuse(sWhy, part + ": milliseconds, MS or MS+JITTER");
            return true;
        }
        case TapFaultKind::Break:
        case TapFaultKind::Hold:
            if (!ReadInt(value, 1, 600000, rule.nMs))
                return Refuse(sWhy, part + ": milliseconds from 1 to 600000");
            return true;
        default:
            return Refuse(
                sWhy, part + ": " + std::string(TapFaultKindName(rule.kind)) + " takes no value");
    }
}

// What each kind needs besides its direction.
bool CheckComplete(TapFaultRule& rule, bool bValue, std::string& sWhy) {
    // Relies on the defaults of TapFaultRule: nNth 0 and dPercent -1 both mean that no selection
    // was given.
    const bool bPicked = rule.nNth != 0 || rule.dPercent > 0;
    const std::string name(TapFaultKindName(rule.kind));
    switch (rule.kind) {
        case TapFaultKind::Drop:
        case TapFaultKind::Dup:
        case TapFaultKind::Flip:
        case TapFaultKind::Break:
        case TapFaultKind::Hold:
            if (!bPicked) return Refuse(sWhy, name + " needs @N or %P: which bytes");
            break;
        case TapFaultKind::Split:
            if (rule.dPercent > 0) return Refuse(sWhy, "split takes @N or nothing, not %P");
            break;
        case TapFaultKind::Delay:
            // Asks for bValue and not for nMs > 0, because ":0" is a valid delay that leaves nMs
            // at 0.
            if (!bValue) return Refuse(sWhy, "delay needs :MS or :MS+JITTER");
            break;
    }
    // The switch checked these two kinds for their selection; their values differ: hold must have
    // one, while break falls back, so "b>a:break@3" lasts 250 ms.
    if (rule.kind == TapFaultKind::Hold && !bValue) return Refuse(sWhy, "hold needs :MS");
    if (rule.kind == TapFaultKind::Break && !bValue) rule.nMs = 250;
    return true;
}

// The number and the value in two hex digits: "byte 5 (41)".
std::string ByteText(uint64_t nByte, uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", b);
    return "byte " + std::to_string(nByte) + " (" + hex + ")";
}

}  // namespace

std::string_view TapFaultKindName(TapFaultKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

// The rule is reset first, so nothing of an earlier parse stays in it. On false it is filled in
// part and must not be used.
bool ParseTapFault(std::string_view text, TapFaultRule& rule, std::string& sWhy) {
    rule = TapFaultRule{};
    rule.sText = std::string(text);
    const size_t colon = text.find(':');
    const std::string_view dir = text.substr(0, colon);
    if (dir == "a>b")
        rule.nDirection = 0;
    else if (dir == "b>a")
        rule.nDirection = 1;
    else
        return Refuse(sWhy, "'" + std::string(dir) + "': the direction is a>b or b>a");
    if (colon == std::string_view::npos) return Refuse(sWhy, "no kind after the direction");
    std::string_view rest = text.substr(colon + 1);
    const size_t valueAt = rest.find(':');
    const std::string_view value =
        valueAt == std::string_view::npos ? std::string_view{} : rest.substr(valueAt + 1);
    // "a>b:delay@5:20+10" is now cut into the direction "a>b", the value "20+10" and the rest
    // "delay@5", which the next lines split into the kind "delay" and the selection "@5".
    rest = rest.substr(0, valueAt);
    const size_t selAt = rest.find_first_of("@%");
    const std::string_view kind = rest.substr(0, selAt);
    bool bKnown = false;
    for (const KindName& k : kKinds)
        if (k.name == kind) {
            rule.kind = k.kind;
            bKnown = true;
        }
    if (!bKnown)
        return Refuse(sWhy, "'" + std::string(kind) +
                                "': the kind is drop, dup, flip, delay, split, break or hold");
    // The selection runs from the first @ or % to the end, so "drop@3%5" is refused: "3%5" is no
    // byte number.
    if (selAt != std::string_view::npos && !ParseSelection(rest.substr(selAt), rule, sWhy))
        return false;
    // Tested by the colon's position and not by an empty value: "flip@3" has no value and is fine,
    // "flip@3:" has an empty one and is refused.
    if (valueAt != std::string_view::npos && !ParseValue(value, rule, sWhy)) return false;
    return CheckComplete(rule, valueAt != std::string_view::npos, sWhy);
}

CTapFaults::CTapFaults(std::vector<TapFaultRule> rules, int nDirection, uint64_t nSeed) {
    for (TapFaultRule& rule : rules) {
        if (rule.nDirection != nDirection) continue;
        // Each fault draws from its own sequence, so that adding one leaves
        // the draws of the others as they were.
        std::seed_seq seq{nSeed, static_cast<uint64_t>(nDirection),
                          static_cast<uint64_t>(m_rules.size())};
        // The generator gets the same index as its rule, which Picks and Apply count on. The push
        // into m_rules must come after the seeding, which uses the size as this rule's index.
        m_random.emplace_back(seq);
        m_rules.push_back(std::move(rule));
    }
}

// Whether rule nRule takes the nByte-th byte; a chance is drawn for every byte.
bool CTapFaults::Picks(size_t nRule, uint64_t nByte) {
    const TapFaultRule& rule = m_rules[nRule];
    if (rule.nNth) return rule.nNth == nByte;
    // The draw lies in [0, 100), so with 100 percent the comparison holds for every byte. It
    // depends on the bytes passed so far and not on how they were cut into reads.
    if (rule.dPercent > 0)
        return std::uniform_real_distribution<double>(0, 100)(m_random[nRule]) < rule.dPercent;
    return true;  // delay and split without a selection: every byte
}

// Rules act one after the other on the same fate, so a later one sees the byte as the earlier ones
// left it. Notes are added to what the vector already holds, while fates is replaced.
void CTapFaults::Apply(const uint8_t* pBytes, size_t n, std::vector<TapByteFate>& fates,
                       std::vector<std::string>& notes) {
    fates.assign(n, TapByteFate{});
    bool bSplitRead = false;
    for (size_t i = 0; i < n; ++i) {
        TapByteFate& fate = fates[i];
        fate.byte = pBytes[i];
        // Counted before use, so the first byte of the direction is number 1. Dropped bytes count
        // too.
        const uint64_t nByte = ++m_nBytes;
        for (size_t k = 0; k < m_rules.size(); ++k) {
            const TapFaultRule& rule = m_rules[k];
            if (!Picks(k, nByte)) continue;
            // Taken before a flip changes the byte, so its note shows both values: "a>b flip byte
            // 5 (41) bit 1 to 43".
            const std::string where = ByteText(nByte, fate.byte);
            const std::string dir = rule.nDirection == 0 ? "a>b " : "b>a ";
            switch (rule.kind) {
                case TapFaultKind::Drop:
                    fate.nCopies = 0;
                    notes.push_back(dir + "drop " + where);
                    break;
                case TapFaultKind::Dup:
                    // A byte already dropped stays dropped, and two dup rules still give two
                    // copies, not four.
                    fate.nCopies = fate.nCopies ? 2 : 0;
                    notes.push_back(dir + "dup " + where);
                    break;
                case TapFaultKind::Flip: {
                    const int nBit = rule.nBit >= 0
                                         ? rule.nBit
                                         : std::uniform_int_distribution<int>(0, 7)(m_random[k]);
                    fate.byte = static_cast<uint8_t>(fate.byte ^ (1u << nBit));
                    char to[8];
                    std::snprintf(to, sizeof to, "%02X", fate.byte);
                    notes.push_back(dir + "flip " + where + " bit " + std::to_string(nBit) +
                                    " to " + to);
                    break;
                }
                case TapFaultKind::Delay: {
                    // "delay:20+5" without a selection draws anew for each byte, which gives 20 to
                    // 25 ms.
                    const int nJitter = rule.nJitterMs ? std::uniform_int_distribution<int>(
                                                             0, rule.nJitterMs)(m_random[k])
                                                       : 0;
                    // Waits add up over the rules: a delay of 20 ms and a hold of 100 ms on one
                    // byte make 120000 µs.
                    fate.nDelayUs += int64_t{rule.nMs + nJitter} * 1000;
                    // Every byte delayed: one note for the read, at its first byte.
                    if (rule.nNth || rule.dPercent > 0 || i == 0)
                        notes.push_back(
                            dir + "delay " + where + " " + std::to_string(rule.nMs + nJitter) +
                            " ms" +
                            (rule.nNth || rule.dPercent > 0 || n == 1
                                 ? ""
                                 : " and the " + std::to_string(n - 1) + " after it up to " +
                                       std::to_string(rule.nMs + rule.nJitterMs) + " ms"));
                    break;
                }
                case TapFaultKind::Split:
                    if (!bSplitRead) notes.push_back(dir + "split at " + where);
                    bSplitRead = true;
                    break;
                case TapFaultKind::Break:
                    // Set, not added: when two break rules pick the same byte, the later rule's
                    // length holds.
                    fate.nBreakMs = rule.nMs;
                    notes.push_back(dir + "break " + std::to_string(rule.nMs) + " ms before " +
                                    where);
                    break;
                case TapFaultKind::Hold:
                    fate.nDelayUs += int64_t{rule.nMs} * 1000;
                    notes.push_back(dir + "hold " + where + " " + std::to_string(rule.nMs) + " ms");
                    break;
            }
        }
    }
    // Done after the loop because the byte that was picked may not be the first of its read: with
    // split@3 and a first read of four bytes, bytes 1, 2 and 4 are marked too.
    if (bSplitRead)
        for (TapByteFate& fate : fates) fate.bSplit = true;
}

}  // namespace pelnor
