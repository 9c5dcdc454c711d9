/*
 * Keeps a presenter for the current glyph choice and replaces it when that changes.
 */
#include "virtual_terminal_screen.h"

#include "windows_console_profile.h"

namespace quorl {

VirtualTerminalScreen::VirtualTerminalScreen(bool monochrome, bool glyphs)
    : monochrome_(monochrome), glyphs_(glyphs), presenter_(windowsConsoleProfile(monochrome, glyphs)) {}

std::optional<bool> VirtualTerminalScreen::glyphsFit(int column) {
    // The glyph is written at column 1, so one cell leaves the cursor at 2 and two cells at 3; a
    // lower column tells nothing.
    if (column == 2) return true;
    if (column >= 3) return false;
    return std::nullopt;
}

void VirtualTerminalScreen::useGlyphs(bool glyphs) {
    if (glyphs == glyphs_) return;
    glyphs_ = glyphs;
    presenter_ = Presenter(windowsConsoleProfile(monochrome_, glyphs));
}

std::string VirtualTerminalScreen::frame(const ScreenBuffer& screen, TerminalSize window) {
    return presenter_.render(screen, window);
}

}  // namespace quorl
