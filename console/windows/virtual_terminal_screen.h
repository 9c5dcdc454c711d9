// The bytes that draw the 80x25 screen on a Windows console in
// virtual-terminal mode: the alternate screen entered with the cursor
// hidden and autowrap off, each frame as the presenter makes it for the
// Windows consoles' profile, and the way back. Free of any platform: the
// device writes these bytes, the tests feed them to a model terminal.
#pragma once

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

    // The bytes that take the window from what it shows to `screen`.
    [[nodiscard]] std::string frame(const ScreenBuffer& screen, TerminalSize window);
    // What the window shows is unknown (resized, drawn over): the next frame
    // paints it all.
    void invalidate() { presenter_.invalidate(); }

private:
    Presenter presenter_;
};

}  // namespace quorl
