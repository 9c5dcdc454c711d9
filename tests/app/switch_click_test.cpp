// A left-button click on a switch, as a terminal reports it, flips that
// switch through the viewer's own keys: the real viewer, console, device and
// decoder on an in-memory terminal. Every other report does nothing and
// never beeps, and the click lands where the screen is drawn: centred on a
// larger terminal, nowhere while the size notice shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_layout.h"
#include "size_notice.h"
#include "switch_flip.h"
#include "terminal_run.h"

namespace quorl {
namespace {

using namespace layout;

// The SGR form of a mouse report: button, column and row in decimal, counted from 1, with button 0
// the left one. The closing capital M marks a press.
std::string sgrPress(int column, int row) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
// The same report closed by a small m, which marks a release. Only that letter differs from
// sgrPress(), so a decoder that ignored its case would flip the switch twice for one click.
std::string sgrRelease(int column, int row) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m";
}
// Takes the button code as sent: 1 is the middle button and 2 the right, 16 is added for Ctrl and
// 32 for motion, and 64 and 65 are the wheel.
std::string sgrReport(int button, int column, int row) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
}

// The middle of switch n's body, on its upper knob row, on an 80x25 terminal.
int middleOf(int switchNumber) { return bodyColumn(switchNumber) + 1; }
// Right only where the screen starts at row 1, column 1. On a larger terminal the position must
// first be moved by the screen's origin.
std::string clickOn(int switchNumber) { return sgrPress(middleOf(switchNumber), kUpperKnobRow); }

TerminalProfile mouseProfile(bool mouse = true) {
    TerminalProfile profile;
    profile.mouseReports = mouse;
    return profile;
}

// Counts from the run's log, so each test that uses it calls keepLog() before run().
std::size_t beeps(const TerminalRun& run) { return run.log.count(ConsoleEvent::Kind::Beep); }

// Each string in bursts stands for one read by the program, so text joined in one string arrives
// together and separate strings arrive apart. The address is the one left at the end. The jump
// index is expected at 2 unless a row changes it with a key of its own, as only the Insert row
// does.
struct Case {
    const char* label;
    std::vector<std::string> bursts;
    int address;
    int jumpIndex = 2;
};

TEST(SwitchClick, FlipsTheSwitchClickedAndNothingElse) {
    // Switch n stands for bit n-1, so switch 4 gives 8, and switches 4 and 8 give 8 + 128 = 136.
    // Order shows in the mixed reads: Up then switch 1 goes 0, 1, 0, while switch 1 then Up goes
    // 0, 1, 2. The edge rows give a switch five columns, its three-column body and one on each
    // side; two columns left of switch 1's body is already outside.
    const Case cases[] = {
        {"switch 4 of address 0", {clickOn(4)}, 8},
        {"switch 4, then switch 8", {clickOn(4), clickOn(8)}, 136},
        {"switch 1", {clickOn(1)}, 1},
        {"switch 2", {clickOn(2)}, 2},
        {"switch 3", {clickOn(3)}, 4},
        {"switch 5", {clickOn(5)}, 16},
        {"switch 6", {clickOn(6)}, 32},
        {"switch 7", {clickOn(7)}, 64},
        {"switch 8", {clickOn(8)}, 128},
        {"switch 4's left edge", {sgrPress(bodyColumn(4), kUpperKnobRow)}, 8},
        {"switch 4's right edge", {sgrPress(bodyColumn(4) + 2, kLowerKnobRow)}, 8},
        {"switch 5's number row", {sgrPress(middleOf(5), kPanelBottom - 1)}, 16},
        {"the gap right of switch 4's body, still switch 4", {sgrPress(bodyColumn(4) + 3, kUpperKnobRow)}, 8},
        {"the gap left of switch 5's body, switch 5", {sgrPress(bodyColumn(5) - 1, kUpperKnobRow)}, 16},
        {"left of switch 1's gap", {sgrPress(bodyColumn(1) - 2, kUpperKnobRow)}, 0},
        {"the same switch twice flips it back", {clickOn(6), clickOn(6)}, 0},
        {"a press and its release flip once", {clickOn(4), sgrRelease(middleOf(4), kUpperKnobRow)}, 8},
        {"press and release in one read flip once", {clickOn(4) + sgrRelease(middleOf(4), kUpperKnobRow)}, 8},
        {"two clicks in one read each flip", {clickOn(1) + clickOn(1) + clickOn(2)}, 2},
        {"a key, then a click in the same read, in order", {"\x1b[A" + clickOn(1)}, 0},
        {"a click, then a key in the same read", {clickOn(1) + "\x1b[A"}, 2},
        {"Ctrl with the click", {sgrReport(16, middleOf(3), kUpperKnobRow)}, 4},
        {"the jump size stays as it was", {"\x1b[2~", clickOn(8), "\x1b[5~"}, 128 + 64, 3},
        {"the right button", {sgrReport(2, middleOf(4), kUpperKnobRow)}, 0},
        {"the middle button", {sgrReport(1, middleOf(4), kUpperKnobRow)}, 0},
        {"the wheel", {sgrReport(64, middleOf(4), kUpperKnobRow), sgrReport(65, middleOf(4), kUpperKnobRow)}, 0},
        {"a drag", {sgrReport(32, middleOf(4), kUpperKnobRow)}, 0},
        {"a release alone", {sgrRelease(middleOf(4), kUpperKnobRow)}, 0},
        {"the title", {sgrPress(40, kTitleRow)}, 0},
        {"the panel's top line", {sgrPress(middleOf(4), kPanelTop)}, 0},
        {"the panel's bottom line", {sgrPress(middleOf(4), kPanelBottom)}, 0},
        {"the readout", {sgrPress(kReadoutValueColumn, kReadoutRow)}, 0},
        {"the key legend", {sgrPress(2, kLegendTopRow)}, 0},
        {"beside the panel", {sgrPress(kPanelLeft - 1, kUpperKnobRow)}, 0},
        {"the legacy form, which is never asked for", {"\x1b[M" + std::string(" ") +
                                                       static_cast<char>(32 + middleOf(4)) +
                                                       static_cast<char>(32 + kUpperKnobRow)}, 0},
    };
    // A new run for each row, so every row starts from address 0 and no flip carries over to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalRun run(mouseProfile());
        run.keepLog();
        run.addBursts(c.bursts);
        run.run();
        EXPECT_EQ(run.viewer.nodeAddress, c.address);
        EXPECT_EQ(run.viewer.jumpIndex, c.jumpIndex) << "the jump size changed";
        // A report that leaked through as ordinary keys might leave the address right and still
        // beep, so silence is checked separately.
        EXPECT_EQ(beeps(run), 0U);
    }
}

TEST(SwitchClick, ShowsTheNewAddressInOneFrame) {
    TerminalRun run(mouseProfile());
    run.addBursts({clickOn(4), clickOn(8)});
    // Frames: start-up, then one after each burst.
    run.run();
    // A flip is played as keys, and a frame for each key would push the count past three.
    EXPECT_EQ(run.terminal.writes(), 3U);
    // 8 + 128 = 136, read digit by digit from the first column of the value.
    EXPECT_EQ(run.console.screen().at(kReadoutRow, kReadoutValueColumn).glyph, '1');
    EXPECT_EQ(run.console.screen().at(kReadoutRow, kReadoutValueColumn + 1).glyph, '3');
    EXPECT_EQ(run.console.screen().at(kReadoutRow, kReadoutValueColumn + 2).glyph, '6');
}

// The bytes a terminal sends for each key a flip is made of.
std::string typed(const std::vector<Key>& keys) {
    // Turns the keys back into the xterm sequences for Up, Down, Page Up, Page Down, Insert and
    // Delete, so that they go in through the decoder just as typing would.
    std::string bytes;
    for (const Key& key : keys) {
        switch (key.code) {
        case 72: bytes += "\x1b[A"; break;
        case 80: bytes += "\x1b[B"; break;
        case 73: bytes += "\x1b[5~"; break;
        case 81: bytes += "\x1b[6~"; break;
        case 82: bytes += "\x1b[2~"; break;
        case 83: bytes += "\x1b[3~"; break;
        // Reports the key and carries on without its bytes. A flip that starts to use another key
        // therefore needs a new case here.
        default: ADD_FAILURE() << "a flip made of key " << int{key.code};
        }
    }
    return bytes;
}

// Both runs press Up first, so they flip from address 1: switch 1 has its bit cleared and the
// others have theirs set. The click is then compared with its own keys sent in one burst, byte for
// byte and write for write.
TEST(SwitchClick, CostsExactlyTheFrameOfItsKeysTypedAtOnce) {
    for (int switchNumber = 1; switchNumber <= kSwitches; ++switchNumber) {
        SCOPED_TRACE("switch " + std::to_string(switchNumber));
        TerminalRun clicked(mouseProfile());
        clicked.addBursts({"\x1b[A", clickOn(switchNumber)});
        clicked.run();
        TerminalRun keyed(mouseProfile());
        // The 1 and the 2 must match the state after Up, address 1 and the starting jump index;
        // otherwise the keys would be those of a different flip.
        keyed.addBursts({"\x1b[A", typed(keysToFlip(switchNumber, 1, 2))});
        keyed.run();
        EXPECT_EQ(clicked.terminal.output(), keyed.terminal.output());
        EXPECT_EQ(clicked.terminal.writes(), keyed.terminal.writes());
    }
}

TEST(SwitchClick, LandsWhereTheScreenIsDrawn) {
    // TerminalSize is given rows first, but screenOrigin() takes columns first.
    const TerminalSize large{40, 100};
    const ScreenOrigin origin = screenOrigin(large.columns, large.rows);
    // With an origin of 1 the shifted and unshifted clicks would be the same, and the rows about
    // centring would prove nothing.
    ASSERT_GT(origin.row, 1);
    ASSERT_GT(origin.column, 1);
    // Both counts start at 1, hence the minus one: with the origin at column 11, screen column 1
    // is terminal column 11 and column 5 is 15.
    const auto onLarge = [&origin](int column, int row) {
        return sgrPress(column + origin.column - 1, row + origin.row - 1);
    };
    // The legacy form sends a column as one byte, 32 + column, and so ends at 255 - 32 = 223; the
    // decimal form has no such limit, which the very wide row checks. The last two rows are
    // smaller than 80x25, by several rows and by just one, and the click must find no switch
    // behind the notice.
    const struct {
        const char* label;
        TerminalSize size;
        std::string click;
        int address;
    } rows[] = {
        {"switch 4 on a larger terminal, centred", large, onLarge(middleOf(4), kUpperKnobRow), 8},
        {"switch 8 on a larger terminal, centred", large, onLarge(middleOf(8), kLowerKnobRow), 128},
        {"where switch 4 would be were the screen not centred", large, clickOn(4), 0},
        {"the border around the screen", large, sgrPress(1, 1), 0},
        {"past column 223 on a very wide terminal", {60, 400},
         sgrPress(middleOf(2) + screenOrigin(400, 60).column - 1, kUpperKnobRow + screenOrigin(400, 60).row - 1), 2},
        {"the size notice on a smaller terminal", {20, 70}, clickOn(4), 0},
        {"the size notice, one row short", {24, 80}, clickOn(4), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        TerminalRun run(mouseProfile());
        run.keepLog();
        // The size is set before the click is added, because the click's position is worked out
        // for that size.
        run.terminal.addResize(row.size);
        run.addBursts({row.click});
        run.run();
        EXPECT_EQ(run.viewer.nodeAddress, row.address);
        EXPECT_EQ(beeps(run), 0U);
    }
}

// With mouse reports off, the same bytes must still be taken as one report and dropped. The single
// beep belongs to the "x": two or more would mean the report leaked through as keys, and none
// would mean that it swallowed the key after it.
TEST(SwitchClick, NothingWhereTheMouseIsOff) {
    TerminalRun run(mouseProfile(false));
    run.keepLog();
    run.addBursts({clickOn(4), "x"});
    run.run();
    EXPECT_EQ(run.viewer.nodeAddress, 0);
    EXPECT_EQ(beeps(run), 1U) << "the key after the report is a key as before";
}

}  // namespace
}  // namespace quorl
