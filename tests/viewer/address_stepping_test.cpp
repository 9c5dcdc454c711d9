// Stepping and jumping wrap around inside 0..255 and redraw the switches.
#include <gtest/gtest.h>

#include "support/terminal_run.h"

namespace quorl::test {
namespace {

// The member pointer lets one loop drive every operation; `from` and `to` are the addresses before
// and after a single call.
struct StepCase {
    const char* label;
    void (Viewer::*operation)();
    int jumpSize;
    int from;
    int to;
};

// Wrapping is modulo 256: 255 + 32 = 287 gives 31, and 10 - 64 = -54 gives 202. Cases that land
// exactly on 255 or 0 sit beside those that go one past.
const StepCase kSteps[] = {
    {"up 254", &Viewer::stepUp, 32, 254, 255},
    {"up 255 wraps", &Viewer::stepUp, 32, 255, 0},
    {"down 1", &Viewer::stepDown, 32, 1, 0},
    {"down 0 wraps", &Viewer::stepDown, 32, 0, 255},
    {"jump up 223 by 32", &Viewer::jumpUp, 32, 223, 255},
    {"jump up 224 by 32 wraps", &Viewer::jumpUp, 32, 224, 0},
    {"jump up 255 by 32 wraps", &Viewer::jumpUp, 32, 255, 31},
    {"jump up 250 by 8 wraps", &Viewer::jumpUp, 8, 250, 2},
    {"jump down 32 by 32", &Viewer::jumpDown, 32, 32, 0},
    {"jump down 31 by 32 wraps", &Viewer::jumpDown, 32, 31, 255},
    {"jump down 0 by 32 wraps", &Viewer::jumpDown, 32, 0, 224},
    {"jump down 10 by 64 wraps", &Viewer::jumpDown, 64, 10, 202},
    {"reset 0", &Viewer::resetAddress, 32, 0, 0},
    {"reset 177", &Viewer::resetAddress, 32, 177, 0},
};

TEST(AddressStepping, EdgesWrapAround) {
    TerminalRun run({});
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.label);
        run.viewer.jumpSize = c.jumpSize;
        // Both inputs are set afresh for each row, so one viewer serves the whole table and no row
        // depends on the one before.
        run.viewer.nodeAddress = c.from;
        (run.viewer.*c.operation)();
        EXPECT_EQ(run.viewer.nodeAddress, c.to);
    }
}

TEST(AddressStepping, StepAndJumpAreUndoneByTheirOpposites) {
    TerminalRun run({});
    for (const int size : {8, 16, 32, 64}) {
        run.viewer.jumpSize = size;
        // Every address is tried with every size, including those where the jump crosses the edge:
        // from 250 by 8 it goes up to 2 and must come back to 250.
        for (int address = 0; address < 256; ++address) {
            run.viewer.nodeAddress = address;
            run.viewer.stepUp();
            run.viewer.stepDown();
            ASSERT_EQ(run.viewer.nodeAddress, address);
            run.viewer.jumpUp();
            ASSERT_GE(run.viewer.nodeAddress, 0);
            ASSERT_LE(run.viewer.nodeAddress, 255);
            run.viewer.jumpDown();
            ASSERT_EQ(run.viewer.nodeAddress, address) << "jump " << size;
        }
    }
}

TEST(AddressStepping, JumpsComeBackAfterAFullTurn) {
    TerminalRun run({});
    for (const int size : {8, 16, 32, 64}) {
        SCOPED_TRACE(size);
        run.viewer.jumpSize = size;
        run.viewer.nodeAddress = 5;
        // Each size divides 256, so 256 / size jumps make one turn: by 64 the address goes 5, 69,
        // 133, 197, 5.
        for (int i = 1; i <= 256 / size; ++i) {
            run.viewer.jumpUp();
            EXPECT_EQ((run.viewer.nodeAddress - 5 + 256) % size, 0);
            // Fails both if the start is missed at the end and if it is met too early.
            EXPECT_EQ(run.viewer.nodeAddress == 5, i == 256 / size);
        }
    }
}

TEST(AddressStepping, HomeAtZeroStillRedrawsTheKnobs) {
    TerminalRun run({});
    // Taken after start-up, so only the cells written by the reset are counted, although the
    // address does not change.
    const std::size_t before = run.log.events.size();
    run.viewer.resetAddress();
    EXPECT_EQ(run.log.cellsWrittenFrom(before).size(), 48U);
}

}  // namespace
}  // namespace quorl::test
