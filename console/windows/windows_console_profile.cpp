/*
 * Fills in a terminal profile from two flags and fixed values, without asking the console
 * anything.
 */
#include "windows_console_profile.h"

namespace quorl {

TerminalProfile windowsConsoleProfile(bool monochrome, bool glyphs) {
    // Fields not assigned below, such as mouseReports, keep the defaults TerminalProfile gives
    // them.
    TerminalProfile profile;
    profile.colorMode = monochrome ? ColorMode::Monochrome : ColorMode::TrueColor;
    profile.monochromeAdapter = monochrome;
    profile.unicode = glyphs;
    profile.linuxConsole = false;
    profile.brightBackgrounds = true;
    profile.eraseInColour = true;
    profile.eraseCharacters = true;
    profile.repeatCharacter = false;
    profile.synchronizedOutput = true;
    return profile;
}

}  // namespace quorl
