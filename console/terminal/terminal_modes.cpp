#include "terminal_modes.h"

namespace quorl {

std::string enterSequence(const TerminalProfile& profile) {
    std::string out;
    if (!profile.linuxConsole) out += "\x1b[?1049h";
    out += "\x1b[?25l\x1b[?7l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
    // What an earlier program may have left: line drawing in G0 or G1
    // shifted in, insert mode, origin mode, scroll margins.
    out += "\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[r";
    // Presses and releases only, in decimal: no motion, and no column limit.
    if (profile.mouseReports) out += "\x1b[?1000h\x1b[?1006h";
    // The wheel is no key: where clicks are left to the terminal it would
    // step the address. Where they are reported, so is the wheel, and the
    // mode does nothing; it is sent either way, for one rule at every start.
    if (profile.alternateScroll) out += "\x1b[?1007l";
    return out;
}

namespace {

// `clear`: the screen is cleared where leaving the alternate screen may not
// give the user's screen back (or there is none to leave).
std::string restoreBytes(const TerminalProfile& profile, bool clear) {
    std::string out = "\x18";
    // A frame cut short by a signal may have begun synchronized output. An
    // empty update is begun first, so that the end always has a beginning
    // (kitty logs an end without one).
    if (profile.synchronizedOutput) out += "\x1b[?2026h\x1b[?2026l";
    out += "\x1b[m\x1b[?7h\x1b[?25h";
    if (profile.mouseReports) out += "\x1b[?1006l\x1b[?1000l";
    // On is these terminals' default, and the only setting their users have
    // (Konsole's profile can turn it off, which its mode cannot tell).
    if (profile.alternateScroll) out += "\x1b[?1007h";
    if (profile.linuxConsole) {
        // Bell pitch and length outlast the program on the console. With no
        // alternate screen to leave, the screen is cleared in the console's
        // own colours (SGR 0 came first) from the cursor put at its top.
        out += "\x1b[10]\x1b[11]";
        if (clear) out += "\x1b[H\x1b[J";
        return out;
    }
    // Where leaving the alternate screen may restore nothing, the user is
    // not left the program's last screen and a cursor in its corner.
    if (clear && !profile.restoresScreen) out += "\x1b[H\x1b[J";
    out += "\x1b[?1049l";
    return out;
}

}  // namespace

std::string restoreSequence(const TerminalProfile& profile) { return restoreBytes(profile, true); }

std::string backgroundRestoreSequence(const TerminalProfile& profile) { return restoreBytes(profile, false); }

}  // namespace quorl
