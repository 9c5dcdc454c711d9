// Ins and Del move the jump size round the ring 8, 16, 32, 64; the legend
// digits on both foot rows follow.
#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/typed_keys.h"
#include "support/terminal_run.h"

namespace quorl::test {
namespace {

struct JumpCase {
    const char* label;
    std::string keys;
    int jumpSize;
    const char* digits;
};

// Every row starts from 32. Two Ins go 64, 8; three Del go 16, 8, 64; four of either make a full
// turn.
const JumpCase kJumps[] = {
    {"start-up", "", 32, "32"},
    {"first Ins", kIns, 64, "64"},
    {"first Del", kDel, 16, "16"},
    {"Ins at 64 wraps to 08", repeated(kIns, 2), 8, "08"},
    {"Del at 8 wraps to 64", repeated(kDel, 2) + kDel, 64, "64"},
    {"four Ins come back", repeated(kIns, 4), 32, "32"},
    {"four Del come back", repeated(kDel, 4), 32, "32"},
    {"Ins then Del", std::string(kIns) + kDel, 32, "32"},
    {"Del then Ins", std::string(kDel) + kIns, 32, "32"},
};

TEST(JumpSize, RingOfFourSizes) {
    for (const JumpCase& c : kJumps) {
        SCOPED_TRACE(c.label);
        // PgUp from 0 then shows the size in force as the address.
        TerminalRun run({c.keys, kPgUp});
        // The 13 characters before the digits start at column 18, which puts the digits at columns
        // 31 and 32, the cells whose colours are checked below. `digits` keeps a leading zero so
        // that 8 fills both.
        EXPECT_EQ(textAt(run.console.screen(), 24, 18, 16), std::string(" PgUp  JUMP +") + c.digits + " ");
        EXPECT_EQ(textAt(run.console.screen(), 25, 18, 16), std::string(" PgDn  JUMP -") + c.digits + " ");
        EXPECT_EQ(textAt(run.console.screen(), 20, 50, 3), TextConsole::formatFixed3(c.jumpSize));
        for (int row : {24, 25}) {
            for (int column : {31, 32}) {
                EXPECT_EQ(run.console.screen().at(row, column).foreground, 14);
                EXPECT_EQ(run.console.screen().at(row, column).background, 0);
            }
        }
    }
}

TEST(JumpSize, ChangingTheSizeLeavesAddressAndSwitchesAlone) {
    // Two runs differ only in the final Del, so the switch area of one serves as the expected
    // picture for the other.
    TerminalRun before({"\x1b[A\x1b[A\x1b[A"});
    TerminalRun after({"\x1b[A\x1b[A\x1b[A", kDel});
    EXPECT_EQ(after.viewer.nodeAddress, 3);
    for (int row = 8; row <= 15; ++row) {
        EXPECT_EQ(textAt(after.console.screen(), row, 20, 42), textAt(before.console.screen(), row, 20, 42));
    }
}

TEST(JumpSize, PgUpAndPgDnUseTheNewSize) {
    // Two Del take 32 to 16 and then 8, so PgUp moves from 0 to 8.
    TerminalRun up({std::string(kDel) + kDel + kPgUp});
    EXPECT_EQ(up.viewer.nodeAddress, 8);
    // Ins makes the size 64; two PgDn then go from 0 round to 192 and on to 128.
    TerminalRun down({std::string(kIns) + "\x1b[6~\x1b[6~"});
    EXPECT_EQ(down.viewer.nodeAddress, 128);
}

}  // namespace
}  // namespace quorl::test
