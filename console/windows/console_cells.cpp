/*
 * Turns the PC screen buffer into a row-by-row array of console cells for a window of a given
 * size. composeWindow fills the window with one background cell, then lays either the size notice
 * or the centred screen over it. CellLook decides glyphs and colours separately, so ASCII glyphs
 * can go with either colour choice.
 */
#include "console_cells.h"

#include "cp437.h"
#include "size_notice.h"

namespace quorl {
namespace {

// Foreground in bits 0-3, background in bits 4-7: the PC's attribute byte.
WORD attribute(std::uint8_t foreground, std::uint8_t background) {
    // Foreground 14 on background 1 gives 0x1E.
    return static_cast<WORD>((foreground & 15) | ((background & 15) << 4));
}

CHAR_INFO charInfo(wchar_t glyph, WORD attributes) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = glyph;
    info.Attributes = attributes;
    return info;
}

}  // namespace

CHAR_INFO toCharInfo(const Cell& cell, const CellLook& look) {
    // Every glyph of code page 437 lies in the first 65,536 code points.
    const auto glyph = look.ascii ? static_cast<wchar_t>(cp437ToAscii(cell.glyph))
                                  : static_cast<wchar_t>(cp437ToUnicode(cell.glyph));
    return charInfo(glyph, look.monochrome ? look.plain : attribute(cell.foreground, cell.background));
}

std::vector<CHAR_INFO> composeWindow(const ScreenBuffer& screen, int columns, int rows, const CellLook& look) {
    // Must come before the casts, which would turn a negative size into a huge one.
    if (columns <= 0 || rows <= 0) return {};
    const auto width = static_cast<std::size_t>(columns);
    std::vector<CHAR_INFO> cells;
    if (columns < kScreenColumns || rows < kScreenRows) {
        cells.assign(width * static_cast<std::size_t>(rows), charInfo(L' ', look.plain));
        // Notice positions are 1-based and must lie inside the window, as the index is not
        // checked. In a window 60 wide, row 2, column 5 starts at 60 + 4 = 64. Only the glyph
        // changes; the plain attribute stays.
        for (const NoticeLine& line : sizeNotice(columns, rows)) {
            for (std::size_t k = 0; k < line.text.size(); ++k) {
                const auto at = static_cast<std::size_t>(line.row - 1) * width + static_cast<std::size_t>(line.column - 1) + k;
                cells[at].Char.UnicodeChar = static_cast<wchar_t>(line.text[k]);
            }
        }
        return cells;
    }
    cells.assign(width * static_cast<std::size_t>(rows),
                 charInfo(L' ', look.monochrome ? look.plain : attribute(7, screen.border)));
    // The origin is 1-based too. With an origin of row 3, column 11 in a window 100 wide, the
    // screen's first cell lands at 2 * 100 + 10 = 210.
    const ScreenOrigin origin = screenOrigin(columns, rows);
    const int top = origin.row - 1;
    const int left = origin.column - 1;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const auto at = static_cast<std::size_t>(top + row - 1) * width + static_cast<std::size_t>(left + column - 1);
            cells[at] = toCharInfo(screen.at(row, column), look);
        }
    }
    return cells;
}

}  // namespace quorl
