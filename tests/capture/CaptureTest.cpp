// The parts under the capture writers: the journal read one event at a time,
// the OPEN's fields, the streamed safe save, and the VCD's characters on a
// line that gets more bytes than its rate carries (they follow each other,
// and the end comes out in pieces). The formats as other tools read them are
// tested end to end with tshark and sigrok-cli (tests/e2e/capture_export.py).
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "capture/Capture.h"
#include "capture/VcdEncoder.h"
#include "comm/Journal.h"
#include "util/SafeFile.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

class CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("capture_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Put(const char* name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_dir;
};

constexpr const char* kOpen =
    "2027-01-03T12:00:00.000000Z OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 "
    "xoff=0 device=/dev/ttyS0\n";

TEST_F(CaptureTest, JournalIsReadAnEventAtATime) {
    const std::string path = Put("a.journal", std::string(kOpen) +
                                                  "2027-01-03T12:00:00.1Z TX 41\n"
                                                  "\n"
                                                  "2027-01-03T12:00:00.2Z COM2 RX 42 43\n"
                                                  "2027-01-03T12:00:00.3Z TX 4");  // cut by a kill
    std::vector<std::pair<int, int>> seen;                                         // line, port
    std::string sError;
    EXPECT_EQ(ForEachJournalEvent(
                  path,
                  [&](const JournalEvent& e) {
                      seen.emplace_back(e.nLine, e.nPort);
                      return 0;
                  },
                  sError),
              0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {4, 2}}));
    // A visit that stops the reading has its value returned, and is not called again.
    int nCalls = 0;
    EXPECT_EQ(ForEachJournalEvent(
                  path, [&](const JournalEvent&) { return ++nCalls == 2 ? 42 : 0; }, sError),
              42);
    EXPECT_EQ(nCalls, 2);
    // A bad line with more after it names the file and the line.
    const std::string bad =
        Put("b.journal", std::string(kOpen) + "2027-01-03T12:00:00.1Z TX 4\n" + kOpen);
    EXPECT_EQ(ForEachJournalEvent(
                  bad, [](const JournalEvent&) { return 0; }, sError),
              EINVAL);
    EXPECT_EQ(sError, bad + ":2: bad hex bytes");
}

TEST_F(CaptureTest, OpenFieldsOfEachFrame) {
    struct Case {
        const char* text;
        bool bOk;
        uint32_t nRate;
        int nDataBits;
        char cParity;
        int nStopHalves, nDtr, nRts;
        const char* device;
    };
    const Case cases[] = {
        {"COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=2 xon=0 xoff=0 device=/dev/a b", true,
         9600, 8, 'N', 2, 1, 2, "/dev/a b"},
        {"COM3 115200 7E1.5 dtr=0 device=x", true, 115200, 7, 'E', 3, 0, -1, "x"},
        {"COM2 300 5S2", true, 300, 5, 'S', 4, -1, -1, ""},
        // dtr= inside the device is not the sequence's setting.
        {"COM1 9600 8O2 device=tcp://h:1?dtr=1", true, 9600, 8, 'O', 4, -1, -1, "tcp://h:1?dtr=1"},
        {"COM1 9600 9N1", false, 0, 0, 0, 0, 0, 0, ""},
        {"COM1 9600 8X1", false, 0, 0, 0, 0, 0, 0, ""},
        {"COM1 0 8N1", false, 0, 0, 0, 0, 0, 0, ""},
        {"COM1 fast 8N1", false, 0, 0, 0, 0, 0, 0, ""},
        {"COM1 9600 8N3", false, 0, 0, 0, 0, 0, 0, ""},
        {"PORT 9600 8N1", false, 0, 0, 0, 0, 0, 0, ""},
        {"COM1 9600", false, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JournalOpenFields f;
        ASSERT_EQ(ParseJournalOpen(c.text, f), c.bOk);
        if (!c.bOk) continue;
        EXPECT_EQ(f.nRate, c.nRate);
        EXPECT_EQ(f.nDataBits, c.nDataBits);
        EXPECT_EQ(f.cParity, c.cParity);
        EXPECT_EQ(f.nStopHalves, c.nStopHalves);
        EXPECT_EQ(f.nDtr, c.nDtr);
        EXPECT_EQ(f.nRts, c.nRts);
        EXPECT_EQ(f.sDevice, c.device);
    }
}

TEST_F(CaptureTest, StreamedSaveKeepsTheOldFileWhenAbandoned) {
    const std::string path = Put("out.pcap", "old");
    EXPECT_EQ(SaveFileStreamed(path,
                               [](const FileChunkWriter& write) {
                                   write("half");
                                   return EINVAL;
                               }),
              EINVAL);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    EXPECT_EQ(
        SaveFileStreamed(
            path, [](const FileChunkWriter& write) { return write("new ") || write("whole"); }),
        0);
    EXPECT_EQ(Read(path), "new whole");
}

// The TX wire's edges of a VCD: time and level, in order.
std::vector<std::pair<int64_t, char>> TxEdges(const std::string& vcd) {
    std::vector<std::pair<int64_t, char>> edges;
    const size_t at = vcd.find("$enddefinitions");
    std::istringstream in(vcd.substr(at));
    std::string line;
    int64_t t = 0;
    while (std::getline(in, line)) {
        if (line[0] == '#')
            t = std::stoll(line.substr(1));
        else if (line.size() == 2 && line[1] == '!' && line[0] != 'x')
            edges.emplace_back(t, line[0]);
    }
    return edges;
}

TEST_F(CaptureTest, VcdCharactersFollowEachOtherWhenTheyComeFasterThanTheRate) {
    // 12000 bytes of 0x00 at once, then more at the same time: at 9600 8N1 each
    // character takes 1/960 s, and each begins where the one before ended.
    std::string journal = kOpen;
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += " 00";
    for (int i = 0; i < 12; ++i) journal += "2027-01-03T12:00:00.001000Z TX" + bytes + "\n";
    const std::string in = Put("fast.journal", journal);
    const std::string out = (m_dir / "fast.vcd").string();
    std::string sError;
    ASSERT_EQ(WriteCapture(in, out, sError), 0) << sError;
    const std::string vcd = Read(out);
    const auto edges = TxEdges(vcd);
    // Idle high at the OPEN, then for each 0x00 a fall at its start and a rise at its stop bit.
    ASSERT_EQ(edges.size(), 1 + 2 * 12000u);
    const double dBitNs = 1e9 / 9600;
    for (int n = 0; n < 12000; ++n) {
        const int64_t nStart = 1000000 + std::llround(n * 10 * dBitNs);
        ASSERT_NEAR(edges[1 + 2 * n].first, nStart, 2) << n;
        EXPECT_EQ(edges[1 + 2 * n].second, '0');
        ASSERT_NEAR(edges[2 + 2 * n].first, nStart + std::llround(9 * dBitNs), 2) << n;
    }
    // The dump ends where the last stop bit does; larger than one piece, it came in several.
    const int64_t nEnd = 1000000 + std::llround(12000 * 10 * dBitNs);
    EXPECT_NE(vcd.find("#" + std::to_string(nEnd) + "\n"), std::string::npos);
    EXPECT_GT(vcd.size(), 256u * 1024);
}

}  // namespace
}  // namespace pelnor
