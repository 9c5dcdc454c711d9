// Which key does what: every key of the table, the ordinary keys whose
// codes equal a scan code, extended keys that look like "+" or Esc, and
// the end of the program.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/terminal_run.h"

namespace quorl::test {
namespace {

struct KeyCase {
    const char* label;
    std::string key;  // as pollKey gives it
    bool handled;
    int address;
    int jumpSize;
    const char* readoutMode;
};

std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

const KeyCase kKeyCases[] = {
    {"Up", extended(72), true, 1, 32, "Decimal"},
    {"Right", extended(77), true, 1, 32, "Decimal"},
    {"Left", extended(75), true, 255, 32, "Decimal"},
    {"Down", extended(80), true, 255, 32, "Decimal"},
    {"Home", extended(71), true, 0, 32, "Decimal"},
    {"F1", extended(59), true, 0, 32, "  Hex  "},
    {"PgUp", extended(73), true, 32, 32, "Decimal"},
    {"PgDn", extended(81), true, 224, 32, "Decimal"},
    {"Ins", extended(82), true, 0, 64, "Decimal"},
    {"Del", extended(83), true, 0, 16, "Decimal"},
    {"plus", "+", true, 0, 32, "  Hex  "},
    // The same codes as ordinary keys select nothing.
    {"H", "H", false, 0, 32, "Decimal"},
    {"M", "M", false, 0, 32, "Decimal"},
    {"K", "K", false, 0, 32, "Decimal"},
    {"P", "P", false, 0, 32, "Decimal"},
    {"G", "G", false, 0, 32, "Decimal"},
    {"semicolon", ";", false, 0, 32, "Decimal"},
    {"I", "I", false, 0, 32, "Decimal"},
    {"Q", "Q", false, 0, 32, "Decimal"},
    {"R", "R", false, 0, 32, "Decimal"},
    {"S", "S", false, 0, 32, "Decimal"},
    // Only the one-character "+" and Esc act.
    {"extended 43", extended(43), false, 0, 32, "Decimal"},
    {"extended 27", extended(27), false, 0, 32, "Decimal"},
    {"Ctrl+C", "\x03", false, 0, 32, "Decimal"},
    {"NUL character", std::string(1, '\0'), false, 0, 32, "Decimal"},
    {"End", extended(79), false, 0, 32, "Decimal"},
    {"unknown sequence", extended(Key::kUnknownScanCode), false, 0, 32, "Decimal"},
};

TEST(KeyTable, EachKeyRunsItsActionOrNone) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.label);
        TerminalRun run({});
        EXPECT_EQ(run.viewer.handleKey(c.key), c.handled);
        EXPECT_EQ(run.viewer.nodeAddress, c.address);
        EXPECT_EQ(run.viewer.jumpSize, c.jumpSize);
        EXPECT_EQ(run.viewer.readoutMode, c.readoutMode);
    }
}

// A tone as beep() is asked for it: hertz and clock ticks.
using Tone = std::pair<int, int>;
const Tone kBeep{125, 2};

struct TerminalKeyCase {
    const char* label;
    const char* bytes;
    std::vector<Tone> tones;  // in the order sounded
    int address;
};

// The same keys through the terminal and the key loop.
const TerminalKeyCase kTerminalKeys[] = {
    {"Up, CSI form", "\x1b[A", {}, 1},
    {"Up, SS3 form", "\x1bOA", {}, 1},
    {"Down then Home", "\x1b[B\x1b[H", {}, 0},
    {"PgUp twice", "\x1b[5~\x1b[5~", {}, 64},
    {"Ins then PgDn", "\x1b[2~\x1b[6~", {}, 192},
    {"letters beep", "HIP", {kBeep, kBeep, kBeep}, 0},
    {"Ctrl+C beeps and the program goes on", "\x03\x1b[A", {kBeep}, 1},
    {"an unknown sequence beeps once", "\x1b[99~", {kBeep}, 0},
    {"Alt+x beeps once and is no Esc", "\x1bx\x1b[A", {kBeep}, 1},
    {"a UTF-8 character beeps once", "\xC3\xA9", {kBeep}, 0},
    {"a character outside code page 437 beeps once", "\xE2\x98\x83", {kBeep}, 0},
};

TEST(KeyTable, TerminalKeysGoThroughTheLoop) {
    for (const TerminalKeyCase& c : kTerminalKeys) {
        SCOPED_TRACE(c.label);
        TerminalRun run({c.bytes});
        EXPECT_EQ(run.ending, Viewer::Ending::HungUp);
        std::vector<Tone> tones;
        for (const auto& event : run.log.events) {
            if (event.kind == ConsoleEvent::Kind::Beep) tones.emplace_back(event.hertz, event.ticks);
        }
        EXPECT_EQ(tones, c.tones);
        EXPECT_EQ(run.viewer.nodeAddress, c.address);
    }
}

TEST(KeyTable, F1AndPlusDoTheSame) {
    for (const char* toggle : {"\x1bOP", "+"}) {
        SCOPED_TRACE(toggle);
        TerminalRun run({std::string("\x1b[5~\x1b[A") + toggle});
        EXPECT_EQ(textAt(run.console.screen(), 20, 39, 7), "  Hex  ");
        EXPECT_EQ(textAt(run.console.screen(), 20, 50, 5), "21   ");
        EXPECT_EQ(textAt(run.console.screen(), 25, 57, 7), "Decimal");
    }
}

class ExitScreen : public ::testing::TestWithParam<Display> {};

TEST_P(ExitScreen, EscClearsGreyOnBlackAndGivesTheTerminalBack) {
    // Whatever the address, mode and jump size, after a beep too.
    TerminalRun run({"x\x1b[5~\x1b[2~+\x1b[A", "\x1b"}, GetParam());
    EXPECT_EQ(run.ending, Viewer::Ending::Exited);
    EXPECT_TRUE(run.terminal.released());
    const ScreenBuffer& screen = run.console.screen();
    EXPECT_EQ(screen.border, 0);
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            ASSERT_EQ(screen.at(row, column), (Cell{' ', 7, 0})) << row << "," << column;
        }
    }
    EXPECT_EQ(run.console.cursorRow(), 1);
    EXPECT_EQ(run.console.cursorColumn(), 1);
    if (GetParam() == Display::Monochrome) {
        // The console starts grey on black, so only the log shows that the
        // exit sets the colours on every display, and that nothing else does.
        std::vector<ConsoleEvent> colours;
        for (const auto& event : run.log.events) {
            if (event.kind == ConsoleEvent::Kind::SetColors) colours.push_back(event);
        }
        ASSERT_EQ(colours.size(), 1U);
        EXPECT_EQ(colours[0].foreground, 7);
        EXPECT_EQ(colours[0].background, 0);
        EXPECT_EQ(colours[0].border, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ExitScreen, ::testing::Values(Display::Colour, Display::Monochrome),
                         [](const ::testing::TestParamInfo<Display>& param) {
                             return param.param == Display::Colour ? "Colour" : "Monochrome";
                         });

TEST(KeyTable, ExitWaitsForQueuedTones) {
    TerminalRun run({"xyz", "\x1b"});
    // Three tones of two ticks each sound to their end before the exit.
    EXPECT_GE(run.terminal.now() - MemoryTerminal::kStart, std::chrono::milliseconds(3 * 110));
    EXPECT_EQ(std::count(run.terminal.output().begin(), run.terminal.output().end(), '\a'), 3);
    EXPECT_EQ(run.console.tonesWaiting(), 0U);
}

}  // namespace
}  // namespace quorl::test
