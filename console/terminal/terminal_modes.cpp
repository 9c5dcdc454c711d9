#include "terminal_modes.h"

namespace quorl {

std::string enterSequence(const TerminalProfile& profile) {
    std::string out;
    if (!profile.linuxConsole) out += "\x1b[?1049h";
    out += "\x1b[?25l\x1b[?7l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
    return out;
}

std::string restoreSequence(const TerminalProfile& profile) {
    std::string out = "\x18\x1b[m\x1b[?7h\x1b[?25h";
    if (profile.linuxConsole) {
        // Bell pitch and length outlast the program on the console. With no
        // alternate screen to leave, the screen is cleared in the console's
        // own colours (SGR 0 came first) from the cursor put at its top.
        out += "\x1b[10]\x1b[11]\x1b[H\x1b[J";
    } else {
        out += "\x1b[?1049l";
    }
    return out;
}

}  // namespace quorl
