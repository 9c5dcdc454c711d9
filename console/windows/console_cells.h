// The console window's cells for the 80x25 screen: each PC cell as a
// CHAR_INFO (its glyph as UTF-16, its colours as the PC attribute byte
// itself), the screen centred in a larger window with the border colour
// around it, and the size notice in a smaller one.
#pragma once

#include <windows.h>

#include <vector>

#include "screen_buffer.h"

namespace quorl {

struct CellLook {
    // The console's own default attribute, in which the size notice stands
    // and, on a monochrome display, every cell.
    WORD plain = 0x07;
    bool monochrome = false;
    // The ASCII stand-ins for a console that draws the PC's glyphs two cells wide.
    bool ascii = false;
};

CHAR_INFO toCharInfo(const Cell& cell, const CellLook& look);

// The cells of a window of `columns` x `rows`, row by row.
std::vector<CHAR_INFO> composeWindow(const ScreenBuffer& screen, int columns, int rows, const CellLook& look);

}  // namespace quorl
