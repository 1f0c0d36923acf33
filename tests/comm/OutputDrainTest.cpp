// Output queued in the driver when the port closes: what still moves is let
// go, what stands still is dropped. The queue and the clock are played by the
// test, since a pseudo terminal queues nothing in its driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/OutputDrain.h"

namespace pelnor {
namespace {

// A driver queue read once per look: each entry is what one look sees, the
// last one repeated; the clock moves only when the caller sleeps.
struct FakeQueue {
    std::vector<int> looks;
    size_t nNext = 0;
    int64_t nNow = 0;
    int64_t nSlept = 0;

    OutputQueueProbe Probe() {
        return {[this] { return looks[std::min(nNext++, looks.size() - 1)]; },
                [this] { return nNow; },
                [this](int64_t n) {
                    nNow += n;
                    nSlept += n;
                }};
    }
};

TEST(OutputDrain, MovingOutputIsLetGoAndStillOutputIsDropped) {
    struct Case {
        const char* name;
        std::vector<int> looks;
        bool bDropped;
        int64_t nSleptAtMost;  // microseconds
    };
    const Case cases[] = {
        {"nothing queued", {0}, false, 0},
        {"queue cannot be read", {-1}, false, 0},
        {"empties while looked at", {300, 200, 100, 0}, false, 3000},
        // Stands still for a while, less than the bound, then moves on.
        {"pauses and moves on", {64, 64, 64, 64, 48, 48, 48, 0}, false, 7000},
        {"held from the start", {512}, true, 10000},
        {"moves, then is held", {512, 400, 300}, true, 12000},
    };
    for (const Case& c : cases) {
        FakeQueue queue{c.looks};
        EXPECT_EQ(OutputLeftHeld(queue.Probe(), 10000), c.bDropped) << c.name;
        EXPECT_LE(queue.nSlept, c.nSleptAtMost) << c.name;
    }
}

TEST(OutputDrain, HeldOutputIsDroppedOnlyAfterTheBoundSinceItLastMoved) {
    FakeQueue queue{{100, 90, 80}};  // the last move is seen at the third look, 2 ms in
    ASSERT_TRUE(OutputLeftHeld(queue.Probe(), 10000));
    EXPECT_GE(queue.nNow, 12000);
    EXPECT_LT(queue.nNow, 14000);
}

// A full driver queue at 110 bit/s moves a byte every 100 ms and would take
// almost seven minutes to empty: it goes out for as long as close() itself
// would have waited for it (the driver's closing wait), and the rest is dropped.
TEST(OutputDrain, OutputThatMovesIsLetGoNoLongerThanTheClosingWait) {
    int64_t nNow = 0;
    const OutputQueueProbe slowLine{[&] { return static_cast<int>(4096 - nNow / 100000); },
                                    [&] { return nNow; }, [&](int64_t n) { nNow += n; }};
    EXPECT_TRUE(OutputLeftHeld(slowLine, OutputStallMicros(110)));
    EXPECT_GE(nNow, 29000000);
    EXPECT_LE(nNow, 30001000);
}

// Slow lines wait longer: the bound covers two FIFO's worth of bytes on the line.
TEST(OutputDrain, StallBoundGrowsAsTheRateFalls) {
    EXPECT_LT(OutputStallMicros(115200), 60000);
    EXPECT_GT(OutputStallMicros(110), 3000000);  // 16 bytes take 1.7 s at 110 bit/s
    EXPECT_GT(OutputStallMicros(0), OutputStallMicros(110));
}

}  // namespace
}  // namespace pelnor
