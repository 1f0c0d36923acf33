// The tty translation without a UART: every data size, parity, stop-bit
// count and flow control to termios flags, and every TIOCM_ bit to the modem
// status. A pseudo terminal takes none of the parities and has no modem
// lines, so only these tables tell odd from even or carrier from ring.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "comm/CommDlg.h"
#include "comm/TtyFlags.h"

namespace pelnor {
namespace {

TEST(TtyFlags, DataSizes) {
    const struct {
        uint8_t nSize;
        int nError;
        tcflag_t flag;
    } cases[] = {{5, 0, CS5},    {6, 0, CS6},    {7, 0, CS7},   {8, 0, CS8},
                 {4, EINVAL, 0}, {9, EINVAL, 0}, {0, EINVAL, 0}};
    for (const auto& c : cases) {
        tcflag_t flag = 0;
        EXPECT_EQ(TtySizeFlag(c.nSize, flag), c.nError) << int(c.nSize);
        if (c.nError == 0) {
            EXPECT_EQ(flag, c.flag) << int(c.nSize);
        }
    }
}

TEST(TtyFlags, Parities) {
    const struct {
        uint8_t nParity;
        const char* name;
        int nError;
        tcflag_t flags;
    } cases[] = {{0, "none", 0, 0},
                 {1, "odd", 0, PARENB | PARODD},
                 {2, "even", 0, PARENB},
                 {3, "mark", 0, PARENB | CMSPAR | PARODD},
                 {4, "space", 0, PARENB | CMSPAR},
                 {5, "unknown", EINVAL, 0}};
    for (const auto& c : cases) {
        tcflag_t flags = 0;
        EXPECT_EQ(TtyParityFlags(c.nParity, flags), c.nError) << c.name;
        if (c.nError == 0) {
            EXPECT_EQ(flags, c.flags) << c.name;
        }
    }
}

// One and a half stop bits are CSTOPB with 5 data bits and nothing a tty
// has with more.
TEST(TtyFlags, StopBits) {
    const struct {
        uint8_t nStop, nSize;
        int nError;
        tcflag_t flags;
    } cases[] = {{0, 5, 0, 0},      {0, 8, 0, 0},      {1, 5, 0, CSTOPB},
                 {1, 6, EINVAL, 0}, {1, 7, EINVAL, 0}, {1, 8, EINVAL, 0},
                 {2, 5, 0, CSTOPB}, {2, 8, 0, CSTOPB}, {3, 8, EINVAL, 0}};
    for (const auto& c : cases) {
        tcflag_t flags = 0;
        EXPECT_EQ(TtyStopFlags(c.nStop, c.nSize, flags), c.nError)
            << int(c.nStop) << "/" << int(c.nSize);
        if (c.nError == 0) {
            EXPECT_EQ(flags, c.flags) << int(c.nStop) << "/" << int(c.nSize);
        }
    }
}

TEST(TtyFlags, WholeSettingsMakeTheFrameTheReceiverAndTheFlowControl) {
    const struct {
        const char* name;
        uint8_t nSize, nParity, nStop;
        bool bCts, bOutX, bInX;
        uint8_t cXon, cXoff;
        tcflag_t cflag, iflag;
    } cases[] = {
        {"8N1 no flow", 8, 0, 0, false, false, false, 0, 0, CS8, 0},
        {"7E1 CTS", 7, 2, 0, true, false, false, 0, 0, CS7 | PARENB | CRTSCTS, 0},
        {"8O2 XON out", 8, 1, 2, false, true, false, 0x11, 0x13, CS8 | PARENB | PARODD | CSTOPB,
         IXON},
        {"5M1.5 XON in", 5, 3, 1, false, false, true, 0x05, 0x06,
         CS5 | PARENB | CMSPAR | PARODD | CSTOPB, IXOFF},
        {"6S1 all flows", 6, 4, 0, true, true, true, 0x41, 0x42, CS6 | PARENB | CMSPAR | CRTSCTS,
         IXON | IXOFF},
    };
    for (const auto& c : cases) {
        CommSettings settings;
        settings.ByteSize = c.nSize;
        settings.Parity = c.nParity;
        settings.StopBits = c.nStop;
        settings.fOutxCtsFlow = c.bCts;
        settings.fOutX = c.bOutX;
        settings.fInX = c.bInX;
        settings.XonChar = c.cXon;
        settings.XoffChar = c.cXoff;
        TtyFlags flags;
        ASSERT_EQ(TtyFlagsFor(settings, flags), 0) << c.name;
        EXPECT_EQ(flags.cflagSet, c.cflag | CLOCAL | CREAD) << c.name;
        EXPECT_EQ(flags.iflagSet, c.iflag) << c.name;
        EXPECT_EQ(flags.cStart, c.cXon) << c.name;
        EXPECT_EQ(flags.cStop, c.cXoff) << c.name;
    }
    for (auto change :
         {+[](CommSettings& s) { s.ByteSize = 9; }, +[](CommSettings& s) { s.Parity = 5; },
          +[](CommSettings& s) { s.StopBits = 1; }}) {
        CommSettings settings;
        change(settings);
        TtyFlags flags;
        EXPECT_EQ(TtyFlagsFor(settings, flags), EINVAL);
    }
}

// What an earlier user of the tty left (another size, parity, RTS/CTS, XANY)
// is replaced; bits outside the port's say, as hang-up on close, are kept.
TEST(TtyFlags, ApplyingReplacesTheOldFrameAndFlowAndKeepsTheRest) {
    termios tio{};
    tio.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
    tio.c_iflag = IXON | IXOFF | IXANY | IGNBRK;
    CommSettings settings;
    settings.fOutxCtsFlow = 0;
    settings.fInX = 1;
    settings.XonChar = 0x11;
    settings.XoffChar = 0x13;
    TtyFlags flags;
    ASSERT_EQ(TtyFlagsFor(settings, flags), 0);
    ApplyTtyFlags(flags, tio);
    EXPECT_EQ(tio.c_cflag, static_cast<tcflag_t>(CS8 | CLOCAL | CREAD | HUPCL));
    EXPECT_EQ(tio.c_iflag, static_cast<tcflag_t>(IXOFF | IGNBRK));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
}

// Only the four inputs count; the port's own outputs DTR and RTS and the
// secondary lines are no modem status.
TEST(TtyFlags, EveryModemBitOfTheDriver) {
    const struct {
        const char* name;
        int lines;
        uint32_t dwStatus;
    } cases[] = {{"none", 0, 0},
                 {"CTS", TIOCM_CTS, MS_CTS_ON},
                 {"DSR", TIOCM_DSR, MS_DSR_ON},
                 {"RING", TIOCM_RNG, MS_RING_ON},
                 {"carrier", TIOCM_CAR, MS_RLSD_ON},
                 {"DTR RTS", TIOCM_DTR | TIOCM_RTS, 0},
                 {"LE ST SR", TIOCM_LE | TIOCM_ST | TIOCM_SR, 0},
                 {"all", ~0, MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON}};
    for (const auto& c : cases) EXPECT_EQ(ModemStatusOfTiocm(c.lines), c.dwStatus) << c.name;
}

}  // namespace
}  // namespace pelnor
