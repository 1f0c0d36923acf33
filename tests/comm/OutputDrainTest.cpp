// Output queued in the driver when the port closes: what CTS holds is dropped
// after a short while, what the line takes is left to the driver. The queue,
// CTS and the clock are played by the test, since a pseudo terminal has no CTS
// and queues nothing in its driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/OutputDrain.h"

namespace pelnor {
namespace {

// One look at the line: the bytes queued and whether CTS holds them.
struct Look {
    int nQueued;
    bool bHeld;
};

// The driver as the looks see it, one entry per look, the last one repeated;
// the clock moves only when the caller sleeps.
struct FakeLine {
    std::vector<Look> looks;
    size_t nNext = 0;
    int64_t nNow = 0;

    const Look& Current() const { return looks[std::min(nNext, looks.size() - 1)]; }
    OutputQueueProbe Probe() {
        return {[this] { return Current().nQueued; }, [this] { return Current().bHeld; },
                [this] { return nNow; },
                [this](int64_t n) {
                    nNow += n;
                    ++nNext;
                }};
    }
};

TEST(OutputDrain, OutputCtsHoldsIsDroppedAndOutputTheLineTakesIsLeftToTheDriver) {
    struct Case {
        const char* name;
        std::vector<Look> looks;
        bool bDropped;
        int64_t nWaitedAtMost;  // microseconds
    };
    const Case cases[] = {
        {"nothing queued", {{0, true}}, false, 0},
        {"queue cannot be read", {{-1, true}}, false, 0},
        // A USB adapter's count stands still between packets: not held.
        {"the line takes it, however slowly", {{512, false}}, false, 0},
        {"held all along", {{512, true}}, true, 10000},
        {"CTS rises in time", {{512, true}, {512, true}, {512, false}}, false, 2000},
        {"the last bytes leave while held", {{16, true}, {0, true}}, false, 1000},
    };
    for (const Case& c : cases) {
        FakeLine line{c.looks};
        EXPECT_EQ(OutputLeftHeld(line.Probe(), 10000), c.bDropped) << c.name;
        EXPECT_LE(line.nNow, c.nWaitedAtMost) << c.name;
        if (c.bDropped) {
            EXPECT_GE(line.nNow, 10000) << c.name;
        }
    }
}

// Slow lines wait longer for CTS: the bound covers two FIFO's worth of bytes.
TEST(OutputDrain, HoldBoundGrowsAsTheRateFalls) {
    EXPECT_LT(OutputHoldMicros(115200), 60000);
    EXPECT_GT(OutputHoldMicros(110), 3000000);  // 16 bytes take 1.7 s at 110 bit/s
    EXPECT_GT(OutputHoldMicros(0), OutputHoldMicros(110));
}

}  // namespace
}  // namespace pelnor
