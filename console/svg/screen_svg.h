// A picture of the PC text screen as SVG, drawn from the cell buffer itself
// rather than from a terminal: the border colour all round, one rectangle per
// run of cells sharing a background, one text element per visible glyph.
// Every element names its cell (data-row, data-col, 1-based) so that tools
// and tests can read the picture back cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen_buffer.h"

namespace quorl {

// The VGA text mode's 9x16 character box, and a border as wide as a row.
inline constexpr int kSvgCellWidth = 9;
inline constexpr int kSvgCellHeight = 16;
inline constexpr int kSvgBorder = 16;

std::string screenToSvg(const ScreenBuffer& screen);

}  // namespace quorl
