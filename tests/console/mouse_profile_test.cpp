// Which terminals are asked for mouse reports: those known to send them in
// the SGR form, never one whose TERM is not known, and none where the user
// turns the mouse off.
#include <gtest/gtest.h>

#include "terminal_profile.h"

namespace quorl {
namespace {

// Checks one decision, whether profileFor() sets mouseReports, against two tables of described
// terminals. Each Row is turned by environmentOf() into a fresh Environment, so rows share no
// state and may stand in any order. environmentOf() takes its values from the row alone and reads
// none of the process's own variables.
struct Row {
    const char* label;
    const char* term;
    bool inTmux = false;
    bool inScreen = false;
    const char* mouse = nullptr;  // QUORL_SWITCHES_MOUSE
    const char* termProgram = nullptr;
    const char* device = nullptr;
};

// A null pointer leaves the Environment's default in place, which is how a row says that a
// variable is not set. Only term is assigned without that check, and every row of both tables
// gives one.
Environment environmentOf(const Row& row) {
    Environment environment;
    environment.term = row.term;
    if (row.inTmux) environment.tmux = "/tmp/tmux-0/default,1,0";
    if (row.inScreen) environment.sty = "123.pts-0.host";
    if (row.mouse != nullptr) environment.mouse = row.mouse;
    if (row.termProgram != nullptr) environment.termProgram = row.termProgram;
    if (row.device != nullptr) environment.terminalDevice = row.device;
    return environment;
}

TEST(TerminalProfile, MouseReportsWhereTheTerminalIsKnownToSendThem) {
    const Row asked[] = {
        {"xterm", "xterm"},
        {"VTE and Konsole under xterm's name", "xterm-256color"},
        {"xterm with direct colour", "xterm-direct"},
        {"kitty", "xterm-kitty"},
        {"tmux", "tmux-256color", true},
        {"tmux under a screen name", "screen-256color", true},
        {"st", "st-256color"},
        {"alacritty", "alacritty"},
        {"mlterm", "mlterm"},
        {"rxvt-unicode", "rxvt-unicode-256color"},
        {"rxvt-unicode, 88 colours", "rxvt-unicode"},
        {"an unknown TERM turned on by the user", "foot", false, false, "on"},
        {"iTerm2", "xterm-256color", false, false, nullptr, "iTerm.app"},
    };
    for (const Row& row : asked) {
        // EXPECT lets the loop go on after a failure, so the label is what tells the failing rows
        // apart.
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(profileFor(environmentOf(row)).mouseReports);
    }
    // Some names stand in both tables with only their surroundings changed: screen-256color is
    // asked inside tmux and not outside it, and foot only once the user says "on". A rule that
    // went by TERM alone would fail one table or the other.
    const Row notAsked[] = {
        {"the Linux console", "linux"},
        {"GNU screen, which then holds back a lone ESC", "screen", false, true},
        {"GNU screen's terminfo with a dot", "screen.xterm-256color", false, true},
        {"a screen name outside tmux", "screen-256color"},
        {"xterm's name inside GNU screen", "xterm-256color", false, true},
        {"an unknown TERM", "foot"},
        {"a DEC terminal", "vt220"},
        {"rxvt, which has no SGR form", "rxvt"},
        {"a name that only begins like xterm's", "xtermish"},
        {"a name that only begins like st's", "sterm"},
        {"xterm, turned off by the user", "xterm-256color", false, false, "off"},
        {"tmux, turned off by the user", "tmux-256color", true, false, "off"},
        {"Terminal.app, whose reports are not settled", "xterm-256color", false, false, nullptr, "Apple_Terminal"},
        {"FreeBSD's vt(4) console", "xterm", false, false, nullptr, nullptr, "/dev/ttyv0"},
    };
    for (const Row& row : notAsked) {
        SCOPED_TRACE(row.label);
        EXPECT_FALSE(profileFor(environmentOf(row)).mouseReports);
    }
}

}  // namespace
}  // namespace quorl
