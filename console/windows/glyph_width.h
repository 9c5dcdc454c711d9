// How wide the console draws a box glyph, measured as the console itself
// counts it: one U+2550 written at the cursor, the cursor's column read
// back, the cells and the cursor put back as they were. Both Windows
// consoles count it: the console host by its font (two cells on a Chinese,
// Japanese or Korean system), a pseudo-console as its terminal says (two
// in Windows Terminal set to draw ambiguous glyphs wide).
#pragma once

#include <windows.h>

#include <optional>

namespace quorl {

// From the cursor before and after the glyph was written: one cell, or
// more; nothing where the measure tells nothing (the cursor did not move,
// or left its row).
std::optional<bool> boxGlyphFits(COORD before, COORD after);

// Measures on `buffer`; nothing where the console cannot be measured
// (no room left on the cursor's row, a call refused).
std::optional<bool> measureBoxGlyph(HANDLE buffer);

}  // namespace quorl
