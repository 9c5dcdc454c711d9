// A tap on a switch, said in the program's keys and run by the real
// viewer: from every address and every jump size, each switch's keys flip
// exactly that switch's bit and leave the jump size as it was.
#include "switch_flip.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"

namespace quorl {
namespace {

std::string keyText(Key key) {
    const auto code = static_cast<char>(key.code);
    // An extended key is two characters, a zero and then its code, so Ins is a zero followed by
    // 82. The braces build the string from a list of characters, which keeps the leading zero.
    return key.isExtended() ? std::string{'\0', code} : std::string(1, code);
}

TEST(SwitchFlip, FlipsOneBitFromEveryAddressAndJumpSize) {
    NoDisplay device;
    HeadlessRun run(device);
    Viewer& viewer = run.viewer;
    viewer.startUp();
    for (int jumpIndex = 0; jumpIndex < 4; ++jumpIndex) {
        while (viewer.jumpIndex != jumpIndex) viewer.handleKey(keyText(Key::extended(82)));
        const int jumpSize = viewer.jumpSize;
        for (int address = 0; address < 256; ++address) {
            for (int number = 1; number <= 8; ++number) {
                viewer.nodeAddress = address;
                for (const Key key : keysToFlip(number, address, jumpIndex)) {
                    ASSERT_TRUE(viewer.handleKey(keyText(key)));
                }
                ASSERT_EQ(viewer.nodeAddress, address ^ (1 << (number - 1)))
                    << "switch " << number << " at " << address;
                ASSERT_EQ(viewer.jumpIndex, jumpIndex);
                ASSERT_EQ(viewer.jumpSize, jumpSize);
            }
        }
    }
}

// 0 is also what a cell outside the switches gives, so such a tap turns into no keys; 9 is the
// first number past the last switch.
TEST(SwitchFlip, NothingForANumberThatIsNoSwitch) {
    EXPECT_TRUE(keysToFlip(0, 5, 2).empty());
    EXPECT_TRUE(keysToFlip(9, 5, 2).empty());
}

}  // namespace
}  // namespace quorl
