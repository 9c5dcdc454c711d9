// Which cells a frame writes: runs of changed cells per row, a short gap of
// unchanged cells bridged, everything when nothing is known of the window.
#include <gtest/gtest.h>

#include "frame_diff.h"

namespace quorl {
namespace {

constexpr int kColumns = 40;
constexpr int kRows = 3;

std::vector<CHAR_INFO> blankWindow() {
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = 0x07;
    return std::vector<CHAR_INFO>(kColumns * kRows, blank);
}

CHAR_INFO& cell(std::vector<CHAR_INFO>& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
}

TEST(FrameDiff, RunsOfChangedCells) {
    struct Case {
        const char* label;
        std::vector<std::pair<int, int>> changed;  // row, column, 0-based
        std::vector<CellRun> runs;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}},
        {"one cell", {{1, 5}}, {{1, 5, 5}}},
        {"a gap of 8 unchanged cells is rewritten", {{0, 2}, {0, 11}}, {{0, 2, 11}}},
        {"a gap of 9 is not", {{0, 2}, {0, 12}}, {{0, 2, 2}, {0, 12, 12}}},
        {"rows apart", {{0, 39}, {1, 0}}, {{0, 39, 39}, {1, 0, 0}}},
        {"first and last column", {{2, 0}, {2, 39}}, {{2, 0, 0}, {2, 39, 39}}},
        {"a stretch", {{2, 10}, {2, 11}, {2, 12}, {2, 13}}, {{2, 10, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<CHAR_INFO> shown = blankWindow();
        std::vector<CHAR_INFO> wanted = shown;
        for (const auto& [row, column] : c.changed) cell(wanted, row, column).Char.UnicodeChar = L'#';
        EXPECT_EQ(changedRuns(shown, wanted, kColumns), c.runs);
    }
}

TEST(FrameDiff, AColourAloneIsAChange) {
    const std::vector<CHAR_INFO> shown = blankWindow();
    std::vector<CHAR_INFO> wanted = shown;
    cell(wanted, 1, 20).Attributes = 0x17;
    EXPECT_EQ(changedRuns(shown, wanted, kColumns), (std::vector<CellRun>{{1, 20, 20}}));
}

TEST(FrameDiff, AnUnknownWindowIsWrittenWhole) {
    const std::vector<CHAR_INFO> wanted = blankWindow();
    const std::vector<CellRun> whole{{0, 0, kColumns - 1}, {1, 0, kColumns - 1}, {2, 0, kColumns - 1}};
    EXPECT_EQ(changedRuns({}, wanted, kColumns), whole);
    // A window of another size shows nothing the frame can rely on.
    EXPECT_EQ(changedRuns(std::vector<CHAR_INFO>(10), wanted, kColumns), whole);
}

}  // namespace
}  // namespace quorl
