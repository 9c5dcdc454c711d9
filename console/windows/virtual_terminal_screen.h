// The bytes that draw the 80x25 screen on a Windows console in
// virtual-terminal mode: the alternate screen entered with the cursor
// hidden and autowrap off, each frame as the presenter makes it for the
// Windows consoles' profile, and the way back. Free of any platform: the
// device writes these bytes, the tests feed them to a model terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "presenter.h"
#include "screen_buffer.h"
#include "terminal.h"

namespace quorl {

class VirtualTerminalScreen {
public:
    VirtualTerminalScreen(bool monochrome, bool glyphs);

    // Alternate screen, cursor hidden, autowrap off.
    static constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l";
    // Default colours, autowrap and cursor back, the user's screen again.
    // Each frame goes out in one write, so no sequence is ever left cut off
    // to be cancelled first. Fixed, so that any thread may send it.
    static constexpr std::string_view kLeave = "\x1b[m\x1b[?7h\x1b[?25h\x1b[?1049l";

    // How wide the console draws a box glyph: one written at row 2, column
    // 1, then the cursor's position asked for. The first frame paints over it.
    static constexpr std::string_view kGlyphWidthQuestion = "\x1b[2H\u2550\x1b[6n";
    // From the column the answer names: whether the glyph took one cell.
    // Nothing for an answer that tells nothing.
    static std::optional<bool> glyphsFit(int column);

    // The PC's glyphs or their ASCII stand-ins from now on; a change paints
    // every cell again.
    void useGlyphs(bool glyphs);
    [[nodiscard]] bool glyphs() const { return glyphs_; }

    // The bytes that take the window from what it shows to `screen`.
    [[nodiscard]] std::string frame(const ScreenBuffer& screen, TerminalSize window);
    // What the window shows is unknown (resized, drawn over): the next frame
    // paints it all.
    void invalidate() { presenter_.invalidate(); }

private:
    bool monochrome_;
    bool glyphs_;
    Presenter presenter_;
};

}  // namespace quorl
