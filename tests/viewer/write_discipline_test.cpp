// A key rewrites exactly the cells of its action, the readout value and the
// mode word, and an unhandled key only the mode word; on the terminal, cells
// whose contents did not change cost nothing.
#include <set>

#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/viewer_run.h"
#include "support/screen_model.h"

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
        ViewerRun before({c.setup});
        ViewerRun after({c.setup, c.key});
        const auto written = after.cellsWrittenFrom(before.console.log().size());
        EXPECT_EQ(CellSet(written.begin(), written.end()), c.cells);
    }
}

struct OutputCase {
    const char* label;
    std::string setup;
    std::string key;
    std::size_t maxBytes;
};

// Only changed cells reach the terminal: the byte counts bound the frame a
// key costs, the replayed screen shows it is right.
TEST(WriteDiscipline, UnchangedCellsCostNoBytes) {
    const OutputCase cases[] = {
        {"unhandled key is its bell alone", "", "x", 1},
        {"Up from 0", "", "\x1b[A", 44},
        {"PgUp from 0", "", "\x1b[5~", 46},
        {"F1 at start", "", "\x1bOP", 46},
        {"Ins after Ins", "\x1b[2~", "\x1b[2~", 18},
        {"Del after Home", "\x1b[H", "\x1b[3~", 22},
        {"Home at 0", "\x1b[H", "\x1b[H", 0},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.label);
        ViewerRun before({c.setup});
        ViewerRun after({c.setup, c.key});
        const std::string& all = after.terminal.output();
        ASSERT_EQ(all.substr(0, before.terminal.output().size()), before.terminal.output());
        const std::string frame = all.substr(before.terminal.output().size());
        EXPECT_LE(frame.size(), c.maxBytes) << "frame: " << ::testing::PrintToString(frame);
    }
    ViewerRun bell({"", "x"});
    EXPECT_EQ(bell.terminal.output().back(), '\a');
}

// The terminal, replaying every frame sent, shows exactly the cell buffer,
// glyphs and colours, after every burst of a long mixed session.
TEST(WriteDiscipline, FramesReproduceTheScreen) {
    const std::vector<std::string> keys = {"\x1b[A", "\x1b[5~", "\x1bOP", "x", "\x1b[2~", "\x1b[B",
                                           "+",       "\x1b[3~", "\x1b[6~", "\x1b[H", "\x1b[D", "\x1b[C"};
    // PC colour -> the ANSI colour number the terminal shows.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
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
    for (std::size_t length = 1; length <= script.size(); length += 13) {
        SCOPED_TRACE(length);
        MemoryTerminal terminal;
        TerminalDevice device(terminal, testProfile(Display::Colour));
        TextConsole console(device);
        Viewer viewer(console);
        for (std::size_t i = 0; i < length; ++i) terminal.addInput(script[i], std::chrono::milliseconds(200));
        ASSERT_EQ(viewer.run(), Viewer::Ending::HungUp);

        ScreenModel shown(25, 80);
        shown.feed(terminal.output());
        ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
        EXPECT_EQ(shown.scrolls(), 0);
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) rows.push_back(shown.rowText(row));
        EXPECT_TRUE(sameRows(glyphRows(console.screen()), rows));
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const Cell& cell = console.screen().at(row, column);
                const ScreenModel::Cell& seen = shown.at(row, column);
                ASSERT_EQ(seen.background, "16:" + std::to_string(ansi[cell.background])) << row << "," << column;
                if (cell.glyph != ' ') {
                    ASSERT_EQ(seen.foreground, "16:" + std::to_string(ansi[cell.foreground])) << row << "," << column;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorl::test
