// Row 20: the free form written at start-up, the three-character decimal
// form and the hexadecimal form after keys, and the mode toggle.
#include <gtest/gtest.h>

#include "support/typed_keys.h"
#include "support/terminal_run.h"

namespace quorl::test {
namespace {

// Each case starts from a fresh start-up screen. The expected line covers all 31 columns, blanks
// included, so a digit left over from an earlier value fails the comparison.
struct ReadoutCase {
    const char* label;
    std::string keys;
    const char* line;  // row 20 from column 24 to 54
};

// After a key, decimal values end in column 52, while hexadecimal ones begin in column 50. In the
// stray digit case two Ins presses take the jump size from 32 through 64 round to 8, and two PgUp
// then reach 16, shown as 10. Down gives F, so the 0 in column 51 must be blanked.
const ReadoutCase kReadouts[] = {
    {"start-up: free form, 0 in column 51", "", " Node Address (Decimal) =  0   "},
    {"Home: 0 moves to column 52", "\x1b[H", " Node Address (Decimal) =   0  "},
    {"Ins leaves 0 in column 52", "\x1b[2~", " Node Address (Decimal) =   0  "},
    {"Del leaves 0 in column 52", "\x1b[3~", " Node Address (Decimal) =   0  "},
    {"Up from 0", kUp, " Node Address (Decimal) =   1  "},
    {"Down from 0 gives 255", kDown, " Node Address (Decimal) = 255  "},
    {"255 in hexadecimal", std::string(kDown) + kF1, " Node Address (  Hex  ) = FF   "},
    {"F1 twice is decimal in the fixed form", std::string(kF1) + kF1, " Node Address (Decimal) =   0  "},
    {"hexadecimal 16 down to 15 leaves no stray digit", std::string("\x1b[2~\x1b[2~\x1b[5~\x1b[5~") + kF1 + kDown,
     " Node Address (  Hex  ) = F    "},
    {"plus is F1", std::string(kUp) + "+", " Node Address (  Hex  ) = 1    "},
    {"an unhandled key leaves the free form", "x", " Node Address (Decimal) =  0   "},
    {"an unhandled key leaves a value as it was", std::string(kDown) + "x", " Node Address (Decimal) = 255  "},
};

TEST(Readout, FormsOfTheValue) {
    for (const ReadoutCase& c : kReadouts) {
        SCOPED_TRACE(c.label);
        TerminalRun run({c.keys});
        EXPECT_EQ(textAt(run.console.screen(), 20, 24, 31), c.line);
        // Columns 53 and 54 may still be blanks of the cleared screen.
        for (int column = 24; column <= 52; ++column) {
            const Cell& cell = run.console.screen().at(20, column);
            ASSERT_EQ(cell.foreground, 14) << column;
            ASSERT_EQ(cell.background, 1) << column;
        }
    }
}

TEST(Readout, ToggleRenamesTheLegendThenTheValueThenTheModeWord) {
    // The second run repeats the first and then adds F1, so the events past the length of the
    // first log belong to F1 alone.
    TerminalRun before({kDown});
    TerminalRun after({kDown, kF1});
    EXPECT_EQ(textAt(after.console.screen(), 25, 57, 7), "Decimal");
    for (int column = 57; column <= 63; ++column) {
        EXPECT_EQ(after.console.screen().at(25, column).foreground, 14);
        EXPECT_EQ(after.console.screen().at(25, column).background, 0);
    }
    const auto cells = after.log.cellsWrittenFrom(before.log.events.size());
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), std::make_pair(25, 57));
    // Entries 0 to 6 are the seven cells of the legend word, columns 57 to 63, so entry 7 is the
    // first cell of the value.
    EXPECT_EQ(cells[7], std::make_pair(20, 50));
    EXPECT_EQ(cells.back(), std::make_pair(20, 45));
}

TEST(Readout, LegendWordAlwaysNamesTheOtherMode) {
    std::string keys;
    for (int presses = 0; presses < 5; ++presses) {
        SCOPED_TRACE(presses);
        TerminalRun run({keys});
        const bool hex = presses % 2 == 1;
        EXPECT_EQ(run.viewer.readoutMode, hex ? "  Hex  " : "Decimal");
        EXPECT_EQ(textAt(run.console.screen(), 20, 39, 7), hex ? "  Hex  " : "Decimal");
        EXPECT_EQ(textAt(run.console.screen(), 25, 57, 7), hex ? "Decimal" : "  Hex  ");
        // Added after the checks, so the first pass sees the start-up screen and an odd number of
        // presses ends in hexadecimal.
        keys += kF1;
    }
}

}  // namespace
}  // namespace quorl::test
