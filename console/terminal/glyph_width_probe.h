// Whether the terminal draws the box, block and arrow glyphs two cells wide
// (East Asian Ambiguous width, as xterm -cjk_width and terminals set up for
// Chinese, Japanese and Korean do). One such glyph is written at row 2,
// column 1, then a cursor position report asked for; the answer names the
// column it left the cursor in. Nothing waits for it: a terminal that never
// answers is drawn as if narrow, and an answer that comes takes effect with
// the next frame. The answer is taken out of the input before the key
// decoder sees it, so it never reaches the program as keys.
#pragma once

#include <string>
#include <string_view>

namespace quorl {

class GlyphWidthProbe {
public:
    // The bytes that ask: the glyph, then CSI 6 n. The first frame paints
    // over the glyph.
    [[nodiscard]] static std::string request();

    // What is left of `bytes` for the key decoder once the answer, if it is
    // among them, is taken out. The start of an answer cut off at the end
    // is held back for the next call.
    std::string filter(std::string_view bytes);

    [[nodiscard]] bool answered() const { return answered_; }
    [[nodiscard]] bool wide() const { return wide_; }

private:
    std::string held_;
    bool answered_ = false;
    bool wide_ = false;
};

}  // namespace quorl
