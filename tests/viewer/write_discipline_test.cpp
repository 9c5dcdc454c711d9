// A key rewrites exactly the cells of its action, the readout value and the
// mode word, and an unhandled key only the mode word; on the terminal, cells
// whose contents did not change cost nothing, every key, the start-up and
// the exit cost exactly their budgets, and the frames show the cell buffer
// cell for cell in each terminal.
#include <set>

#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/key_byte_budgets.h"
#include "support/screen_model.h"
#include "support/shows_screen.h"
#include "support/terminal_run.h"
#include "terminal_modes.h"

namespace quorl::test {
namespace {

using CellSet = std::set<std::pair<int, int>>;

CellSet span(int row, int first, int last) {
    CellSet cells;
    for (int column = first; column <= last; ++column) cells.insert({row, column});
    return cells;
}

CellSet operator+(CellSet a, const CellSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

CellSet knobCells() {
    CellSet cells;
    for (int n = 0; n < 8; ++n) cells = cells + span(11, 22 + 5 * n, 24 + 5 * n) + span(12, 22 + 5 * n, 24 + 5 * n);
    return cells;
}

const CellSet kModeWord = span(20, 39, 45);
const CellSet kDecimalValue = span(20, 50, 53);

struct DisciplineCase {
    const char* label;
    std::string setup;
    std::string key;
    CellSet cells;
};

TEST(WriteDiscipline, KeysRewriteOnlyTheirCells) {
    const DisciplineCase cases[] = {
        {"Up", "", "\x1b[A", knobCells() + kDecimalValue + kModeWord},
        {"Home at 0", "", "\x1b[H", knobCells() + kDecimalValue + kModeWord},
        {"PgDn", "\x1b[A", "\x1b[6~", knobCells() + kDecimalValue + kModeWord},
        {"F1 to hexadecimal, two digits", "\x1b[B", "\x1bOP", span(25, 57, 63) + span(20, 50, 54) + kModeWord},
        {"F1 back to decimal", "\x1bOP", "\x1bOP", span(25, 57, 63) + kDecimalValue + kModeWord},
        {"Ins", "", "\x1b[2~", span(24, 31, 32) + span(25, 31, 32) + kDecimalValue + kModeWord},
        {"Del", "", "\x1b[3~", span(24, 31, 32) + span(25, 31, 32) + kDecimalValue + kModeWord},
        {"unhandled key", "\x1b[A", "x", kModeWord},
        {"Ctrl+C", "", "\x03", kModeWord},
    };
    for (const DisciplineCase& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalRun before({c.setup});
        TerminalRun after({c.setup, c.key});
        const auto written = after.log.cellsWrittenFrom(before.log.events.size());
        EXPECT_EQ(CellSet(written.begin(), written.end()), c.cells);
    }
}

TerminalProfile profileOf(const char* term, bool inTmux = false) {
    Environment environment;
    environment.term = term;
    if (inTmux) environment.tmux = "/tmp/tmux-0/default,1,0";
    return profileFor(environment);
}

// The model terminal of a profile: GNU screen and unknown terminals, which
// the program never sends an erase, are taken to erase in default colours.
ScreenModel modelOf(const TerminalProfile& profile) {
    ScreenModel model(25, 80);
    if (!profile.eraseInColour) model.eraseInDefaultColours();
    return model;
}

// Only changed cells reach the terminal, each key in exactly the bytes of
// its budget; the frame leaves the terminal showing the cell buffer.
TEST(WriteDiscipline, KeysCostExactlyTheirBudgets) {
    for (const bool colours256 : {false, true}) {
        const TerminalProfile profile = profileOf(colours256 ? "xterm-256color" : "xterm");
        for (const KeyByteBudget& budget : kKeyByteBudgets) {
            SCOPED_TRACE(std::string(budget.label) + (colours256 ? ", xterm-256color" : ", xterm"));
            const TerminalRun before(profile, {budget.setup});
            const TerminalRun after(profile, {budget.setup, budget.key});
            const std::string& all = after.terminal.output();
            const std::string& earlier = before.terminal.output();
            ASSERT_EQ(all.substr(0, earlier.size()), earlier);
            const std::string frame = all.substr(earlier.size());
            EXPECT_EQ(frame.size(), colours256 ? budget.xterm256color : budget.xterm)
                << "frame: " << ::testing::PrintToString(frame);
            ScreenModel shown = modelOf(profile);
            shown.feed(enterSequence(profile) + all);
            EXPECT_TRUE(showsScreen(shown, after.console.screen(), profile));
        }
    }
    const TerminalRun bell(profileOf("xterm"), {"", "x"});
    EXPECT_EQ(bell.terminal.output().back(), '\a');
}

// The start-up shows the golden screen, glyphs and colours, erased cells
// included; the exit leaves every cell blank, grey on black, before the
// terminal is given back. Both cost exactly their budgets.
TEST(WriteDiscipline, StartupAndExitCostExactlyTheirBudgets) {
    const std::vector<std::string> glyphs = goldenLines("startup.screen");
    for (const FrameByteBudget& budget : kFrameByteBudgets) {
        SCOPED_TRACE(budget.term);
        const TerminalProfile profile = profileOf(budget.term, budget.inTmux);
        const TerminalRun start(profile, {});
        const std::string startup = enterSequence(profile) + start.terminal.output();
        EXPECT_EQ(startup.size(), budget.startup);
        ScreenModel shown = modelOf(profile);
        shown.feed(startup);
        ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
        EXPECT_TRUE(shown.fullyPainted());
        EXPECT_TRUE(sameRows(glyphs, shown.rows()));
        EXPECT_TRUE(showsScreen(shown, start.console.screen(), profile));

        const TerminalRun exit(profile, {"\x1b"});
        ASSERT_EQ(exit.ending, Viewer::Ending::Exited);
        const std::string exitFrame = exit.terminal.output().substr(start.terminal.output().size());
        EXPECT_EQ(exitFrame.size() + restoreSequence(profile).size(), budget.exit)
            << "frame: " << ::testing::PrintToString(exitFrame);
        shown.feed(exitFrame);
        EXPECT_TRUE(showsScreen(shown, exit.console.screen(), profile));
        EXPECT_EQ(shown.at(25, 80).background, shownColour(profile, 0, true));
    }
}

// The terminal, replaying every frame sent, shows exactly the cell buffer,
// glyphs and colours, after every burst of a long mixed session, whether
// the terminal erases and repeats or not.
TEST(WriteDiscipline, FramesReproduceTheScreen) {
    const std::vector<std::string> keys = {"\x1b[A", "\x1b[5~", "\x1bOP", "x", "\x1b[2~", "\x1b[B",
                                           "+",       "\x1b[3~", "\x1b[6~", "\x1b[H", "\x1b[D", "\x1b[C"};
    std::vector<std::string> script;
    unsigned seed = 7;
    for (int burst = 0; burst < 40; ++burst) {
        std::string bytes;
        for (int n = 0; n <= burst % 4; ++n) {
            seed = seed * 1103515245U + 12345U;
            bytes += keys[(seed >> 16) % keys.size()];
        }
        script.push_back(bytes);
    }
    for (const char* term : {"xterm", "xterm-256color", "screen", "linux"}) {
        const TerminalProfile profile = profileOf(term);
        for (std::size_t length = 1; length <= script.size(); length += 13) {
            SCOPED_TRACE(std::string(term) + ", " + std::to_string(length) + " bursts");
            TerminalRun run(profile);
            run.addBursts({script.begin(), script.begin() + static_cast<std::ptrdiff_t>(length)},
                          std::chrono::milliseconds(200));
            ASSERT_EQ(run.run(), Viewer::Ending::HungUp);

            ScreenModel shown = modelOf(profile);
            shown.feed(enterSequence(profile) + run.terminal.output());
            EXPECT_EQ(shown.scrolls(), 0);
            EXPECT_TRUE(showsScreen(shown, run.console.screen(), profile));
        }
    }
}

}  // namespace
}  // namespace quorl::test
