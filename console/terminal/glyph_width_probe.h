// Whether the terminal draws the box, block and arrow glyphs two cells wide
// (East Asian Ambiguous width, as xterm -cjk_width and terminals set up for
// Chinese, Japanese and Korean do). One such glyph is written at row 2,
// column 1, then a cursor position report asked for, and the device
// attributes after it; the answer, read by the key decoder, names the
// column the glyph left the cursor in, and the second answer says that
// every answer is in. On row 2 the first answer cannot look like F3 with
// modifiers, which is always on row 1.
#pragma once

#include <string>

#include "key_decoder.h"

namespace quorl {

class GlyphWidthProbe {
public:
    // The row the glyph is written in, and so the row the answer names.
    static constexpr int kRow = 2;

    // The bytes that ask: the glyph, then CSI 6 n, two blanks over the
    // glyph's cells, and CSI c. The first frame paints over the blanks.
    [[nodiscard]] static std::string request();

    // Whether the answer shows the glyph two cells wide.
    [[nodiscard]] static bool wide(const CursorReport& answer);
};

}  // namespace quorl
