// The start-up screen, cell by cell, against golden fixtures written from
// the screen's layout table.
#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/terminal_run.h"
#include "support/screen_model.h"

namespace quorl::test {
namespace {

TEST(StartupScreen, ColourDisplayMatchesGolden) {
    TerminalRun run({});
    EXPECT_TRUE(sameRows(goldenLines("startup.screen"), glyphRows(run.console.screen())));
    EXPECT_TRUE(sameRows(goldenLines("startup_colour.colors"), colourRows(run.console.screen())));
    EXPECT_EQ(run.viewer.DisplayKind, "COL");
}

TEST(StartupScreen, MonochromeDisplayHasSameGlyphsAndSetsNoColour) {
    TerminalRun run({}, Display::Monochrome);
    EXPECT_EQ(run.viewer.DisplayKind, "MON");
    EXPECT_TRUE(sameRows(goldenLines("startup.screen"), glyphRows(run.console.screen())));
    EXPECT_TRUE(sameRows(goldenLines("startup_mono.colors"), colourRows(run.console.screen())));
    EXPECT_EQ(run.log.count(ConsoleEvent::Kind::SetColors), 0U);

    // Nothing but attribute resets reaches the terminal: its own colours show.
    ScreenModel terminal(25, 80);
    terminal.keepEscapeSequences();
    terminal.feed(run.terminal.output());
    int resets = 0;
    for (const ScreenModel::EscapeSequence& sequence : terminal.escapeSequences()) {
        if (sequence.introducer != '[' || sequence.marker != 0 || sequence.final != 'm') continue;
        EXPECT_EQ(sequence.params, "0");
        ++resets;
    }
    EXPECT_GT(resets, 0);
}

TEST(StartupScreen, TerminalShowsTheGoldenScreen) {
    TerminalRun run({});
    ScreenModel terminal(25, 80);
    terminal.feed(run.terminal.output());
    EXPECT_TRUE(terminal.errors().empty()) << terminal.errors().front();
    EXPECT_EQ(terminal.scrolls(), 0);
    std::vector<std::string> shown;
    for (int row = 1; row <= 25; ++row) shown.push_back(terminal.rowText(row));
    EXPECT_TRUE(sameRows(goldenLines("startup.screen"), shown));
    // Spot checks of the colours as sent: blue screen, red panel, black
    // switch bodies, yellow-on-black legend.
    EXPECT_EQ(terminal.at(1, 1).background, "16:4");
    EXPECT_EQ(terminal.at(9, 30).background, "16:1");
    EXPECT_EQ(terminal.at(11, 23).background, "16:0");
    EXPECT_EQ(terminal.at(11, 23).foreground, "16:7");
    EXPECT_EQ(terminal.at(24, 71).foreground, "16:11");
    EXPECT_EQ(terminal.at(24, 71).background, "16:0");
}

}  // namespace
}  // namespace quorl::test
