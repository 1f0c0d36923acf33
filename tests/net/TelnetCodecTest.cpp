/*
 * Checks the Telnet codec by comparing two results of each decode: the data bytes appended to a
 * string, and the commands passed to a sink that writes them down as text. The table cases are
 * decoded at every split into two chunks, so a decoder has to carry a half-read command from one
 * Feed to the next; each run therefore starts with a fresh one. The remaining tests feed a single
 * chunk and cover escaping, encoding a subnegotiation and the limit on its payload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/TelnetCodec.h"

namespace pelnor {
namespace {

using namespace telnet;

// Records what the decoder reports, in one text for easy comparison.
struct RecordingSink : ITelnetSink {
    std::string events;
    void OnNegotiation(uint8_t nCommand, uint8_t nOption) override {
        // Both numbers are decimal, so WILL for option 44 is recorded as "N251,44;".
        events += "N" + std::to_string(nCommand) + "," + std::to_string(nOption) + ";";
    }
    void OnSubnegotiation(uint8_t nOption, std::string_view payload) override {
        events += "S" + std::to_string(nOption) + ":";
        // Reading the payload as unsigned char makes 0xFF print as 255, where a signed char would
        // print -1. The dot after each byte lets a test count the payload by counting dots.
        for (unsigned char c : payload) events += std::to_string(c) + ".";
        events += ";";
    }
};

// Takes ints because IAC and other values above 127 do not fit a signed char, and appends them one
// by one so that a zero byte does not end the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

struct DecodeCase {
    const char* name;
    std::string wire;
    std::string data;
    std::string events;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class TelnetDecode : public testing::TestWithParam<DecodeCase> {};

// Every case decoded whole and cut at every point: a command split across two
// chunks decodes the same.
TEST_P(TelnetDecode, WholeAndSplitAtEveryPoint) {
    const DecodeCase& c = GetParam();
    // Both ends are included: cut 0 makes the first chunk empty and the last cut the second, so
    // Feed must also take a length of zero.
    for (size_t cut = 0; cut <= c.wire.size(); ++cut) {
        CTelnetDecoder decoder;
        RecordingSink sink;
        std::string data;
        const auto* p = reinterpret_cast<const uint8_t*>(c.wire.data());
        decoder.Feed(p, cut, data, sink);
        decoder.Feed(p + cut, c.wire.size() - cut, data, sink);
        EXPECT_EQ(data, c.data) << "cut at " << cut;
        EXPECT_EQ(sink.events, c.events) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetDecode,
    testing::Values(DecodeCase{"PlainData", "AB\r\n", "AB\r\n", ""},
                    DecodeCase{"DoubledIacIsOneDataByte", Bytes({'a', IAC, IAC, 'b'}),
                               Bytes({'a', IAC, 'b'}), ""},
                    DecodeCase{"Negotiations", Bytes({IAC, WILL, 44, 'x', IAC, DONT, 1}), "x",
                               "N251,44;N254,1;"},
                    DecodeCase{"SubnegotiationWithDoubledIac",
                               Bytes({'1', IAC, SB, 44, 101, 0, IAC, IAC, 1, IAC, SE, '2'}), "12",
                               "S44:101.0.255.1.;"},
                    DecodeCase{"OtherCommandsCarryNothing", Bytes({'a', IAC, 241, IAC, 249, 'b'}),
                               "ab", ""},
                    DecodeCase{"CommandInsideSubnegotiationDropsIt",
                               Bytes({IAC, SB, 44, 107, IAC, WILL, 3, 'z'}), "z", "N251,3;"},
                    DecodeCase{"EmptySubnegotiation", Bytes({IAC, SB, 44, IAC, SE}), "", "S44:;"},
                    DecodeCase{"CrNulPassesAsData", Bytes({'\r', 0, '\r', '\n'}),
                               Bytes({'\r', 0, '\r', '\n'}), ""}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TelnetCodec, EveryByteValueSurvivesEscapeAndDecode) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The tail holds pairs that would decode as commands or as a doubled IAC if they went out
    // unescaped.
    all += Bytes({IAC, IAC, IAC, SB, IAC, SE});
    std::string wire;
    AppendEscaped(wire, reinterpret_cast<const uint8_t*>(all.data()), all.size());
    EXPECT_EQ(wire.size(), all.size() + 5);  // one IAC in the 256, four in the tail

    CTelnetDecoder decoder;
    RecordingSink sink;
    std::string data;
    decoder.Feed(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), data, sink);
    EXPECT_EQ(data, all);
    EXPECT_EQ(sink.events, "");
}

TEST(TelnetCodec, SubnegotiationEncodesAndDecodesBack) {
    std::string wire;
    AppendSubnegotiation(wire, OPT_COM_PORT, Bytes({1, 0, 0, IAC, 0}));
    // The payload is passed in raw: its own IAC is doubled on the wire, the framing ones are not.
    EXPECT_EQ(wire, Bytes({IAC, SB, 44, 1, 0, 0, IAC, IAC, 0, IAC, SE}));
    CTelnetDecoder decoder;
    RecordingSink sink;
    std::string data;
    decoder.Feed(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), data, sink);
    EXPECT_EQ(sink.events, "S44:1.0.0.255.0.;");
}

TEST(TelnetCodec, OverlongSubnegotiationIsCutNotGrown) {
    std::string wire = Bytes({IAC, SB, 44});
    wire += std::string(CTelnetDecoder::kMaxPayload + 100, 'x');
    // The 'd' shows that the decoder still sees IAC SE after it has dropped the excess bytes, and
    // returns to plain data.
    wire += Bytes({IAC, SE, 'd'});
    CTelnetDecoder decoder;
    RecordingSink sink;
    std::string data;
    decoder.Feed(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), data, sink);
    EXPECT_EQ(data, "d");
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), '.'),
              static_cast<long>(CTelnetDecoder::kMaxPayload));
}

}  // namespace
}  // namespace pelnor
