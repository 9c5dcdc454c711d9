// Whether the terminal draws the box, block and arrow glyphs two cells wide
// (East Asian Ambiguous width, as xterm -cjk_width and terminals set up for
// Chinese, Japanese and Korean do). One such glyph is written at row 2,
// column 1, then a cursor position report asked for; the answer, read by
// the key decoder, names the column the glyph left the cursor in.
#pragma once

#include <string>

#include "key_decoder.h"

namespace quorl {

class GlyphWidthProbe {
public:
    // The bytes that ask: the glyph, then CSI 6 n, then two blanks over
    // the glyph's cells. The first frame paints over them.
    [[nodiscard]] static std::string request();

    // Whether the answer shows the glyph two cells wide.
    [[nodiscard]] static bool wide(const CursorReport& answer);
};

}  // namespace quorl
