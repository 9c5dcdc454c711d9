// A press on a switch (a click, a tap), said in the program's keys and run
// by the real viewer: from every address and every jump size, each switch's keys flip
// exactly that switch's bit and leave the jump size as it was.
#include "switch_flip.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"

namespace quorl {
namespace {

TEST(SwitchFlip, FlipsOneBitFromEveryAddressAndJumpSize) {
    NoDisplay device;
    HeadlessRun run(device);
    Viewer& viewer = run.viewer;
    viewer.startUp();
    for (int jumpIndex = 0; jumpIndex < 4; ++jumpIndex) {
        while (viewer.jumpIndex != jumpIndex) viewer.handleKey(Key::extended(82).text());
        const int jumpSize = viewer.jumpSize;
        for (int address = 0; address < 256; ++address) {
            for (int number = 1; number <= 8; ++number) {
                viewer.nodeAddress = address;
                for (const Key key : keysToFlip(number, address, jumpIndex)) {
                    ASSERT_TRUE(viewer.handleKey(key.text()));
                }
                ASSERT_EQ(viewer.nodeAddress, address ^ (1 << (number - 1)))
                    << "switch " << number << " at " << address;
                ASSERT_EQ(viewer.jumpIndex, jumpIndex);
                ASSERT_EQ(viewer.jumpSize, jumpSize);
            }
        }
    }
}

TEST(SwitchFlip, TheCellsOfEachSwitch) {
    struct Case {
        const char* what;
        int row;
        int column;
        int number;
    };
    const Case cases[] = {
        {"switch 1's body", 12, 23, 1},
        {"the ON marker, left of switch 1", 10, 21, 1},
        {"the gap's left column goes to the left switch", 11, 25, 1},
        {"the gap's right column goes to the right switch", 11, 26, 2},
        {"between 4 and 5", 13, 40, 4},
        {"between 4 and 5, right column", 13, 41, 5},
        {"switch 8's number", 14, 58, 8},
        {"right of switch 8, inside the frame", 9, 60, 8},
        {"the first inside row", 9, 33, 3},
        {"the panel's top line", 8, 33, 0},
        {"the panel's bottom line", 15, 33, 0},
        {"the frame's left side", 12, 20, 0},
        {"the frame's right side", 12, 61, 0},
        {"the readout", 20, 52, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(switchAtCell(c.row, c.column), c.number) << c.what;
    }
}

TEST(SwitchFlip, NothingForANumberThatIsNoSwitch) {
    EXPECT_TRUE(keysToFlip(0, 5, 2).empty());
    EXPECT_TRUE(keysToFlip(9, 5, 2).empty());
}

}  // namespace
}  // namespace quorl
