#include "virtual_terminal_screen.h"

#include "windows_console_profile.h"

namespace quorl {

VirtualTerminalScreen::VirtualTerminalScreen(bool monochrome, bool glyphs)
    : presenter_(windowsConsoleProfile(monochrome, glyphs)) {}

std::string VirtualTerminalScreen::frame(const ScreenBuffer& screen, TerminalSize window) {
    return presenter_.render(screen, window);
}

}  // namespace quorl
