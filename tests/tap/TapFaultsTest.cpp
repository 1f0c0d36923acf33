// The tap's faults: RULEs that read and RULEs that are refused with the part
// that is wrong, what each kind does to the bytes it picks, and that the same
// seed gives the same faults whatever pieces the bytes arrive in.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tap/TapFaults.h"

namespace pelnor {
namespace {

TEST(TapFaultRuleTest, GoodRulesReadAsWritten) {
    struct Case {
        const char* text;
        int nDirection;
        TapFaultKind kind;
        uint64_t nNth;
        double dPercent;
        int nBit, nMs, nJitterMs;
    };
    const Case cases[] = {
        {"a>b:drop@5", 0, TapFaultKind::Drop, 5, -1, -1, 0, 0},
        {"b>a:dup%12.5", 1, TapFaultKind::Dup, 0, 12.5, -1, 0, 0},
        {"a>b:flip@1", 0, TapFaultKind::Flip, 1, -1, -1, 0, 0},
        {"a>b:flip@3:7", 0, TapFaultKind::Flip, 3, -1, 7, 0, 0},
        {"b>a:delay:20+5", 1, TapFaultKind::Delay, 0, -1, -1, 20, 5},
        {"b>a:delay@4:0", 1, TapFaultKind::Delay, 4, -1, -1, 0, 0},
        {"a>b:split", 0, TapFaultKind::Split, 0, -1, -1, 0, 0},
        {"a>b:split@10", 0, TapFaultKind::Split, 10, -1, -1, 0, 0},
        {"a>b:break@2", 0, TapFaultKind::Break, 2, -1, -1, 250, 0},
        {"a>b:break%100:40", 0, TapFaultKind::Break, 0, 100, -1, 40, 0},
        {"b>a:hold@1:300", 1, TapFaultKind::Hold, 1, -1, -1, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TapFaultRule rule;
        std::string why;
        ASSERT_TRUE(ParseTapFault(c.text, rule, why)) << why;
        EXPECT_EQ(rule.nDirection, c.nDirection);
        EXPECT_EQ(rule.kind, c.kind);
        EXPECT_EQ(rule.nNth, c.nNth);
        EXPECT_DOUBLE_EQ(rule.dPercent, c.dPercent);
        EXPECT_EQ(rule.nBit, c.nBit);
        EXPECT_EQ(rule.nMs, c.nMs);
        EXPECT_EQ(rule.nJitterMs, c.nJitterMs);
        EXPECT_EQ(rule.sText, c.text);
    }
}

TEST(TapFaultRuleTest, ABadRuleNamesThePartThatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "'': the direction"},
        {"a<b:drop@1", "'a<b': the direction"},
        {"a>b", "no kind"},
        {"a>b:lose@1", "'lose': the kind"},
        {"a>b:drop", "drop needs @N or %P"},
        {"a>b:drop@0", "'@0': @ takes a byte number"},
        {"a>b:drop@x", "'@x'"},
        {"a>b:dup%0", "'%0': % takes a probability"},
        {"a>b:dup%101", "'%101'"},
        {"a>b:flip@1:8", "':8': a bit from 0 to 7"},
        {"a>b:delay", "delay needs :MS"},
        {"a>b:delay:5+", "':5+': milliseconds"},
        {"a>b:delay:-1", "':-1'"},
        {"a>b:hold@1", "hold needs :MS"},
        {"a>b:hold@1:0", "':0': milliseconds from 1"},
        {"a>b:split%5", "split takes @N or nothing"},
        {"a>b:drop@1:3", "':3': drop takes no value"},
    };
    for (const auto& [text, part] : cases) {
        SCOPED_TRACE(text);
        TapFaultRule rule;
        std::string why;
        EXPECT_FALSE(ParseTapFault(text, rule, why));
        EXPECT_NE(why.find(part), std::string::npos) << why;
    }
}

CTapFaults Faults(std::initializer_list<const char*> texts, int nDirection, uint64_t nSeed) {
    std::vector<TapFaultRule> rules;
    for (const char* text : texts) {
        TapFaultRule rule;
        std::string why;
        EXPECT_TRUE(ParseTapFault(text, rule, why)) << why;
        rules.push_back(rule);
    }
    return CTapFaults(rules, nDirection, nSeed);
}

// The bytes as they go out, the way the tap writes them.
std::vector<uint8_t> Out(const std::vector<TapByteFate>& fates) {
    std::vector<uint8_t> out;
    for (const TapByteFate& f : fates) out.insert(out.end(), f.nCopies, f.byte);
    return out;
}

TEST(TapFaultsTest, EachKindDoesItsOwnToTheByteItPicks) {
    const uint8_t bytes[] = {0x10, 0x20, 0x30, 0x40};
    std::vector<TapByteFate> fates;
    std::vector<std::string> notes;

    Faults({"a>b:drop@2", "a>b:dup@3", "a>b:flip@4:0"}, 0, 1).Apply(bytes, 4, fates, notes);
    EXPECT_EQ(Out(fates), (std::vector<uint8_t>{0x10, 0x30, 0x30, 0x41}));
    EXPECT_EQ(notes, (std::vector<std::string>{"a>b drop byte 2 (20)", "a>b dup byte 3 (30)",
                                               "a>b flip byte 4 (40) bit 0 to 41"}));

    notes.clear();
    Faults({"b>a:hold@2:300", "b>a:break@3:40"}, 1, 1).Apply(bytes, 4, fates, notes);
    EXPECT_EQ(Out(fates), (std::vector<uint8_t>(bytes, bytes + 4)));
    EXPECT_EQ(fates[1].nDelayUs, 300000);
    EXPECT_EQ(fates[2].nBreakMs, 40);
    EXPECT_EQ(notes.size(), 2u);

    // A fault of the other direction leaves these bytes alone.
    notes.clear();
    Faults({"b>a:drop@1"}, 0, 1).Apply(bytes, 4, fates, notes);
    EXPECT_EQ(Out(fates), (std::vector<uint8_t>(bytes, bytes + 4)));
    EXPECT_TRUE(notes.empty());

    // The N-th byte counts over the reads of the direction; split takes its read.
    CTapFaults split = Faults({"a>b:split@6"}, 0, 1);
    split.Apply(bytes, 4, fates, notes);
    EXPECT_FALSE(fates[0].bSplit);
    split.Apply(bytes, 4, fates, notes);
    for (const TapByteFate& f : fates) EXPECT_TRUE(f.bSplit);
    EXPECT_EQ(notes.back(), "a>b split at byte 6 (20)");
}

// Chances and jitter are drawn byte by byte: the same seed gives the same
// faults in one read or in many, another seed others.
TEST(TapFaultsTest, TheSameSeedGivesTheSameFaultsWhateverThePieces) {
    std::vector<uint8_t> bytes(400);
    std::iota(bytes.begin(), bytes.end(), 0);
    auto run = [&](uint64_t nSeed, size_t nPiece) {
        CTapFaults faults = Faults({"a>b:drop%10", "a>b:flip%5", "a>b:delay:1+9"}, 0, nSeed);
        std::vector<uint8_t> out;
        std::vector<int64_t> delays;
        std::vector<TapByteFate> fates;
        std::vector<std::string> notes;
        for (size_t at = 0; at < bytes.size(); at += nPiece) {
            faults.Apply(bytes.data() + at, std::min(nPiece, bytes.size() - at), fates, notes);
            for (const TapByteFate& f : fates) delays.push_back(f.nDelayUs);
            const std::vector<uint8_t> piece = Out(fates);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return std::make_pair(out, delays);
    };
    const auto whole = run(42, 400);
    EXPECT_EQ(run(42, 1), whole);
    EXPECT_EQ(run(42, 7), whole);
    EXPECT_NE(run(43, 400), whole);
    // Some dropped, most not: the chance is about what was asked.
    EXPECT_GT(whole.first.size(), 320u);
    EXPECT_LT(whole.first.size(), 390u);
    for (const int64_t d : whole.second) {
        EXPECT_GE(d, 1000);
        EXPECT_LE(d, 10000);
    }
}

}  // namespace
}  // namespace pelnor
