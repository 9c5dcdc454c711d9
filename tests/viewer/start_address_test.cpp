// Starting at an address: the screen must be, cell for cell, the one that
// the keys stepping there from the start-up screen leave, both in the cell
// buffer and on the terminal the frames were sent to; keys go on from it.
#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/screen_model.h"
#include "support/typed_keys.h"
#include "support/terminal_run.h"

namespace quorl::test {
namespace {

struct StartCase {
    const char* label;
    Viewer::StartAt start;
    std::string keys;  // from the start-up screen to the same address
};

const StartCase kStarts[] = {
    {"200 in decimal", {200, false}, repeated(kPgUp, 6) + repeated(kUp, 8)},
    {"200 in hexadecimal", {200, true}, repeated(kPgUp, 6) + repeated(kUp, 8) + kF1},
    {"0 in decimal: the readout in its three-character form", {0, false}, kHome},
    {"0 in hexadecimal", {0, true}, kF1},
    {"255", {255, false}, kDown},
    {"37 in hexadecimal", {37, true}, repeated(kUp, 5) + kPgUp + kF1},
};

// The terminal's rows, then its colours; a blank shows no foreground, so
// the presenter need not have sent one.
std::vector<std::string> shownRows(const TerminalRun& run) {
    ScreenModel terminal(kScreenRows, kScreenColumns);
    terminal.feed(run.terminal.output());
    std::vector<std::string> rows = terminal.rows();
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string colours;
        for (int column = 1; column <= kScreenColumns; ++column) {
            const ScreenModel::Cell& cell = terminal.at(row, column);
            colours += (cell.glyph == " " ? "" : cell.foreground) + "/" + cell.background + " ";
        }
        rows.push_back(colours);
    }
    return rows;
}

TEST(StartAddress, ShowsTheScreenThatSteppingThereLeaves) {
    for (const StartCase& c : kStarts) {
        for (const Display display : {Display::Colour, Display::Monochrome}) {
            SCOPED_TRACE(std::string(c.label) + (display == Display::Colour ? ", colour" : ", monochrome"));
            const TerminalRun started({}, display, c.start);
            const TerminalRun stepped({c.keys}, display);
            EXPECT_EQ(started.viewer.nodeAddress, c.start.address);
            EXPECT_TRUE(sameRows(glyphRows(stepped.console.screen()), glyphRows(started.console.screen())));
            EXPECT_TRUE(sameRows(colourRows(stepped.console.screen()), colourRows(started.console.screen())));
            EXPECT_TRUE(sameRows(shownRows(stepped), shownRows(started)));
            if (display == Display::Monochrome) {
                EXPECT_EQ(started.log.count(ConsoleEvent::Kind::SetColors), 0U);
            }
        }
    }
}

TEST(StartAddress, KeysGoOnFromTheAddress) {
    const TerminalRun run({kUp, "+"}, Display::Colour, Viewer::StartAt{0xC8, true});
    EXPECT_EQ(textAt(run.console.screen(), 20, 25, 28), "Node Address (Decimal) = 201");
    EXPECT_EQ(textAt(run.console.screen(), 25, 57, 7), "  Hex  ");
}

}  // namespace
}  // namespace quorl::test
