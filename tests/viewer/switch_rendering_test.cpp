// The knobs follow the bits of the address: switch 1 (leftmost) is bit 0,
// a 1 bit puts the knob down.
#include <gtest/gtest.h>

#include "support/terminal_run.h"

namespace quorl::test {
namespace {

// 'U' for a switch drawn up, 'D' for down, switch 1 first.
std::string knobs(const TerminalRun& run) {
    std::string positions;
    for (int n = 0; n < 8; ++n) {
        // Switches are three cells wide and start five columns apart: switch 1 fills columns 22 to
        // 24, switch 8 columns 57 to 59.
        const int column = 22 + 5 * n;
        const std::string upper = textAt(run.console.screen(), 11, column, 3);
        const std::string lower = textAt(run.console.screen(), 12, column, 3);
        // In code page 437 \xDF is the upper half block and \xDC the lower. The knob shows in row
        // 11 when up, in row 12 when down, and the other row must be empty between its sides.
        if (upper == "\xBA\xDF\xBA" && lower == "\xBA \xBA") {
            positions += 'U';
        } else if (upper == "\xBA \xBA" && lower == "\xBA\xDC\xBA") {
            positions += 'D';
        } else {
            // A knob missing or drawn in both rows matches neither shape, and the mark fails the
            // comparison without shifting later letters.
            positions += '?';
        }
    }
    return positions;
}

struct KnobCase {
    int address;
    const char* positions;
};

// The lowest bit comes first: 5 is 1 + 4, so switches 1 and 3 are down.
const KnobCase kKnobs[] = {
    {0, "UUUUUUUU"}, {255, "DDDDDDDD"}, {1, "DUUUUUUU"}, {128, "UUUUUUUD"},
    {5, "DUDUUUUU"}, {170, "UDUDUDUD"}, {64, "UUUUUUDU"}, {127, "DDDDDDDU"},
};

TEST(SwitchRendering, KnobsShowTheBits) {
    TerminalRun run({});
    EXPECT_EQ(knobs(run), "UUUUUUUU") << "start-up shows address 0";
    for (const KnobCase& c : kKnobs) {
        SCOPED_TRACE(c.address);
        // One viewer draws all the cases in turn, so each drawing must also wipe the knobs of the
        // last, as from 255 to 1.
        run.viewer.nodeAddress = c.address;
        run.viewer.renderSwitches();
        EXPECT_EQ(knobs(run), c.positions);
        EXPECT_EQ(run.viewer.nodeAddress, c.address);
        EXPECT_EQ(run.console.cursorRow(), 20);
        EXPECT_EQ(run.console.cursorColumn(), 50);
    }
}

TEST(SwitchRendering, KnobCellsAreGreyOnBlackAndYellowOnBlueFollows) {
    TerminalRun run({});
    // 85 sets bits 0, 2, 4 and 6, so the colours are checked on knobs in both positions.
    run.viewer.nodeAddress = 85;
    run.viewer.renderSwitches();
    for (int n = 0; n < 8; ++n) {
        for (int row : {11, 12}) {
            for (int k = 0; k < 3; ++k) {
                const Cell& cell = run.console.screen().at(row, 22 + 5 * n + k);
                EXPECT_EQ(cell.foreground, 7);
                EXPECT_EQ(cell.background, 0);
            }
        }
    }
    EXPECT_EQ(run.console.foreground(), 14);
    EXPECT_EQ(run.console.background(), 1);
}

TEST(SwitchRendering, MonochromeSetsNoColour) {
    TerminalRun run({}, Display::Monochrome);
    const std::size_t before = run.log.events.size();
    run.viewer.nodeAddress = 200;
    run.viewer.renderSwitches();
    for (std::size_t i = before; i < run.log.events.size(); ++i) {
        EXPECT_NE(run.log.events[i].kind, ConsoleEvent::Kind::SetColors);
    }
    EXPECT_EQ(knobs(run), "UUUDUUDD");
}

TEST(SwitchRendering, UpperRowIsDrawnWholeBeforeTheLower) {
    TerminalRun run({});
    const std::size_t before = run.log.events.size();
    run.viewer.renderSwitches();
    const auto cells = run.log.cellsWrittenFrom(before);
    ASSERT_EQ(cells.size(), 48U);
    for (std::size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(cells[i].first, i < 24 ? 11 : 12);
        // Entry 27 is in row 12, and 27 % 24 = 3 makes it the first cell of switch 2, column 27.
        EXPECT_EQ(cells[i].second, 22 + 5 * static_cast<int>((i % 24) / 3) + static_cast<int>(i % 3));
    }
}

}  // namespace
}  // namespace quorl::test
