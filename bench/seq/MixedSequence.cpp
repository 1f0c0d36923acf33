/*
 * Builds a benchmark sequence in two stretches: lines that define labels, then statements taken
 * from a fixed table, which starts over when it runs out. The label placeholders in a statement
 * are filled in from the line's own number, so the same line count gives the same text on every
 * run. Labels come first, so every jump refers to a line already written.
 */
#include "MixedSequence.h"

namespace pelnor::bench {
namespace {

constexpr int kLabels = 400;

// One statement per entry; %s stands for a label name.
constexpr const char* kBody[] = {
    "PORT(2)",
    "BAUD(19200)",
    "PARITY(E)",
    "XON_CHAR(\"11\")",
    "OPEN",
    "DTR_ON",
    "* a comment line",
    "% a log comment",
    "GOTO(\"%s\")",
    "CALL(\"%s\")",
    "LOOP(100)",
    "LOOP_END",
    "EXEC(\"true -x\")",
    "MBOX(\"\x8A\xAE\x97\xB9\")",
    "INT_RV(\"%s\")",
    "INT_T3(10, \"%s\")",
    "SLEEP(1)",
    "STX_CHAR(\"02\")",
    "ETX_CHAR(\" 03 \")",
    "RBCC+~",
    "SBCC^",
    "TIME_OUT(5)",
    "RBUFF_CLR(9)",
    "SBUFF_FILE(\"send.bin\")",
    "RECETF(5, \"rx.dat\")",
    "RECEX(\"0D0A\")",
    "RECES(\"OK\\r\\n\")",
    "RECE_ETX",
    "RECE_CTRL(\"ETX\", \"STX\", \"ETX\", \"\", \"ACK\")",
    "SENDF(\"data.bin\", 1, 100)",
    "  SENDS(\"HELLO, WORLD\\r\\n\")  ",
    "SENDX(\"02414203\")",
    "SEND_STX",
    "SEND_BCC",
    "IF_RECES(1, \"AB\", \"%s\", \"\")",
    "IF_ETX(4, \"\", \"%s\")",
    "IF_FILEX(\"a.dat\", 1, \"0D0A\", \"%s\", \"\")",
    "IF_LOOP(3, \"%s\", \"\")",
    "WIN_LOG(CLS)",
    "WIN_COM(NOR)",
    "WIN_TILE",
    "",
};

}  // namespace

// The count must not be negative, since the cast to size_t would turn it into an enormous
// reservation. CR LF goes between lines only, so the last line has no break.
std::string MixedSequence(int nLines) {
    std::string text;
    text.reserve(static_cast<size_t>(nLines) * 24);
    int body = 0;
    for (int i = 0; i < nLines; ++i) {
        if (i) text += "\r\n";
        if (i < kLabels) {
            text += ":L" + std::to_string(i);
            continue;
        }
        std::string line = kBody[body++ % (sizeof kBody / sizeof kBody[0])];
        for (size_t at; (at = line.find("%s")) != std::string::npos;)
            line.replace(at, 2, "L" + std::to_string(i % kLabels));
        text += line;
    }
    return text;
}

}  // namespace pelnor::bench
