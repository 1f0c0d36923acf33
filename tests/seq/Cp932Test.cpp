// CP932 to UTF-8: text without a byte above 0x7F skips the converter, so it
// must come out exactly as the converter would give it; anything else still
// goes through the converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "text/Cp932.h"

namespace pelnor {
namespace {

std::string ThroughIconv(const std::string& cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(cp932.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(cp932.data());
    size_t inLeft = cp932.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(Cp932, EveryAsciiByteComesOutAsTheConverterGivesIt) {
    std::string all;
    for (int b = 0; b < 0x80; ++b) all += static_cast<char>(b);
    EXPECT_EQ(cp932::ToUtf8(all), ThroughIconv(all));
    long nBad = 0;
    EXPECT_EQ(cp932::ToUtf8("0x5C(\\)  0x7E(~)", &nBad), "0x5C(\\)  0x7E(~)");
    EXPECT_EQ(nBad, -1);
}

// The check reads eight bytes at a time: a high byte is found wherever it sits.
TEST(Cp932, HighByteAnywhereIsNotAscii) {
    for (size_t nLen = 1; nLen <= 17; ++nLen) {
        const std::string plain(nLen, 'a');
        EXPECT_TRUE(cp932::IsAscii(plain)) << nLen;
        for (size_t at = 0; at < nLen; ++at) {
            std::string text = plain;
            text[at] = '\x80';
            EXPECT_FALSE(cp932::IsAscii(text)) << nLen << " at " << at;
        }
    }
    EXPECT_TRUE(cp932::IsAscii(""));
}

TEST(Cp932, TextWithCp932CharactersStillConverts) {
    long nBad = 0;
    EXPECT_EQ(cp932::ToUtf8("A\x82\xa0"
                            "B\xb1",
                            &nBad),
              "AあBｱ");
    EXPECT_EQ(nBad, -1);
    EXPECT_EQ(cp932::ToUtf8("A\x82", &nBad), "A\xEF\xBF\xBD");  // a lead byte at the end
    EXPECT_EQ(nBad, 1);
}

}  // namespace
}  // namespace pelnor
