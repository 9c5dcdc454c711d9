// PC cells as the console's CHAR_INFO cells, and the window composed of
// them: the screen centred with the border around it, or the size notice.
#include <gtest/gtest.h>

#include "console_cells.h"

namespace quorl {
namespace {

CHAR_INFO at(const std::vector<CHAR_INFO>& cells, int columns, int row, int column) {
    // Rows and columns count from 1 while the vector is row by row from 0: in a window 101 wide,
    // row 3, column 11 is element 2 * 101 + 10 = 212.
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

TEST(ConsoleCells, GlyphAsUtf16AndColoursAsThePcAttribute) {
    struct Case {
        Cell cell;
        wchar_t glyph;
        WORD attributes;
    };
    // The attribute holds the background in its high four bits and the foreground in its low four,
    // so 12 on 4 is 0x4C. Codes 0x18 and 0x10 must come out as the PC's arrow glyphs, not as
    // control characters, and code 0 as a space.
    const Case cases[] = {
        {{'A', 7, 0}, L'A', 0x07},       {{0xC9, 15, 1}, L'\u2554', 0x1F}, {{0x18, 14, 1}, L'\u2191', 0x1E},
        {{0xDF, 12, 4}, L'\u2580', 0x4C}, {{0, 0, 7}, L' ', 0x70},          {{0x10, 9, 0}, L'\u25ba', 0x09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.glyph);
        const CHAR_INFO info = toCharInfo(c.cell, CellLook{});
        EXPECT_EQ(info.Char.UnicodeChar, c.glyph);
        EXPECT_EQ(info.Attributes, c.attributes);
        // With the monochrome flag set, the cell's own colours are ignored and the look's
        // attribute is used as it is.
        EXPECT_EQ(toCharInfo(c.cell, CellLook{0x1B, true}).Attributes, 0x1B) << "monochrome: the console's own";
    }
}

// On a console that draws box and block glyphs two cells wide (the console
// host on an East Asian code page): the ASCII stand-ins, in the same colours.
TEST(ConsoleCells, AsciiStandInsWhereTheGlyphsDoNotFit) {
    const CellLook ascii{0x07, false, true};
    const struct {
        std::uint8_t glyph;
        wchar_t shown;
    } cases[] = {{0xCD, L'='}, {0xBA, L'|'}, {0xC9, L'+'}, {0xDF, L'#'}, {0xDC, L'#'}, {'A', L'A'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        const CHAR_INFO info = toCharInfo(Cell{c.glyph, 15, 1}, ascii);
        EXPECT_EQ(info.Char.UnicodeChar, c.shown);
        // The colours still come from the cell, 15 on 1, and not from the look's 0x07; only the
        // glyph is replaced.
        EXPECT_EQ(info.Attributes, 0x1F);
    }
}

TEST(ConsoleCells, AWindowOf80x25IsTheScreen) {
    ScreenBuffer screen;
    screen.at(1, 1) = Cell{'Q', 14, 1};
    screen.at(25, 80) = Cell{'z', 4, 2};
    screen.border = 5;
    const std::vector<CHAR_INFO> cells = composeWindow(screen, 80, 25, CellLook{});
    // At exactly 80 by 25 there is no room for a border, so opposite corners of the screen must
    // land in the first and last of the 2000 cells.
    ASSERT_EQ(cells.size(), 2000U);
    EXPECT_EQ(at(cells, 80, 1, 1).Char.UnicodeChar, L'Q');
    EXPECT_EQ(at(cells, 80, 1, 1).Attributes, 0x1E);
    EXPECT_EQ(at(cells, 80, 25, 80).Char.UnicodeChar, L'z');
    EXPECT_EQ(at(cells, 80, 25, 80).Attributes, 0x24);
}

TEST(ConsoleCells, ALargerWindowCentresTheScreenInTheBorderColour) {
    ScreenBuffer screen;
    screen.at(1, 1) = Cell{'Q', 14, 1};
    screen.at(25, 80) = Cell{'z', 4, 2};
    screen.border = 9;
    // Both spare counts are odd, 5 rows and 21 columns, so the halves round down and the extra row
    // and column fall below and to the right. The screen covers rows 3 to 27 and columns 11 to 90.
    const std::vector<CHAR_INFO> cells = composeWindow(screen, 101, 30, CellLook{});
    ASSERT_EQ(cells.size(), 101U * 30U);
    // (30 - 25) / 2 = 2 rows and (101 - 80) / 2 = 10 columns above and left.
    EXPECT_EQ(at(cells, 101, 3, 11).Char.UnicodeChar, L'Q');
    EXPECT_EQ(at(cells, 101, 27, 90).Char.UnicodeChar, L'z');
    // Two window corners, a cell above the screen, the cells touching it on the left and right of
    // row 3, and one just below it.
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 50}, {3, 10}, {3, 91}, {28, 11}, {30, 101}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        EXPECT_EQ(at(cells, 101, row, column).Char.UnicodeChar, L' ');
        EXPECT_EQ(at(cells, 101, row, column).Attributes, 0x97) << "a bright border is a bright background";
    }
    // In monochrome the border colour is dropped as well, so border and screen cells share the
    // console's attribute.
    const std::vector<CHAR_INFO> mono = composeWindow(screen, 101, 30, CellLook{0x1B, true});
    EXPECT_EQ(at(mono, 101, 1, 1).Attributes, 0x1B);
    EXPECT_EQ(at(mono, 101, 3, 11).Attributes, 0x1B);
}

TEST(ConsoleCells, ASmallerWindowShowsTheSizeNeeded) {
    ScreenBuffer screen;
    screen.at(1, 1) = Cell{'Q', 14, 1};
    const std::vector<CHAR_INFO> cells = composeWindow(screen, 60, 20, CellLook{0x2F, false});
    ASSERT_EQ(cells.size(), 1200U);
    const auto line = [&](int row) {
        std::wstring text;
        for (int column = 1; column <= 60; ++column) text += at(cells, 60, row, column).Char.UnicodeChar;
        return text;
    };
    // Two lines in 20 rows leave 9 above, hence rows 10 and 11. The first text has 39 characters,
    // so its 21 spare columns split into 10 before and 11 after.
    EXPECT_EQ(line(10), L"          This program needs a terminal of 80x25.           ");
    EXPECT_EQ(line(11), L"                     This one is 60x20.                     ");
    EXPECT_EQ(line(1), std::wstring(60, L' '));
    for (const CHAR_INFO& cell : cells) ASSERT_EQ(cell.Attributes, 0x2F) << "the notice in the console's own colours";
    // A window with no columns gives an empty vector, not a notice.
    EXPECT_TRUE(composeWindow(screen, 0, 25, CellLook{}).empty());
}

}  // namespace
}  // namespace quorl
