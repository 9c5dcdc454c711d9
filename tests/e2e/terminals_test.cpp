// The built program in tmux under each TERM it may be given, erasing and
// repeating where it may, and as each terminal it knows by name starts it:
// the start-up screen and a run of keys cell for cell, the colours of
// erased cells included, a larger terminal and back, and the shell given
// back on Esc.
#include <gtest/gtest.h>

#include "support/shows_screen.h"
#include "support/terminal_run.h"
#include "tmux_session.h"

namespace quorl::test {
namespace {

struct TermCase {
    const char* label;
    const char* term;
    bool gnuScreen;  // as if inside GNU screen: STY set, TMUX not
    // As if drawn by the terminal itself, TMUX unset, with its own variable
    // where it sets one: its start, its sequences, tmux drawing them.
    bool itself = false;
    const char* marker = nullptr;
};

const TermCase kTerms[] = {
    {"xterm", "xterm", false},
    {"xterm-256color", "xterm-256color", false},
    {"tmux-256color", "tmux-256color", false},
    {"screen, in tmux", "screen", false},
    {"screen, as GNU screen", "screen", true},
    {"linux, in tmux", "linux", false},
    {"as VTE: glyphs held for the answer, alternate scroll off", "xterm-256color", false, true, "VTE_VERSION"},
    {"as kitty: synchronized output", "xterm-kitty", false, true, "KITTY_WINDOW_ID"},
    {"as alacritty: synchronized output, alternate scroll off", "alacritty", false, true},
    {"as rxvt-unicode: clicks asked for", "rxvt-unicode-256color", false, true},
};

// What the program decides for the case: every pane of tmux has TMUX set.
TerminalProfile profileOf(const TermCase& c) {
    Environment environment;
    environment.term = c.term;
    if (c.gnuScreen) {
        environment.sty = "4242.pts-0.host";
    } else if (!c.itself) {
        environment.tmux = "/tmp/tmux-0/default,1,0";
    }
    if (c.marker != nullptr) environment.otherTerminalMarkers = {c.marker};
    return profileFor(environment);
}

std::string environmentOf(const TermCase& c) {
    std::string environment = std::string("TERM=") + c.term;
    if (c.gnuScreen) environment += " TMUX= STY=4242.pts-0.host";
    if (c.itself) environment += " TMUX=";
    if (c.marker != nullptr) environment += std::string(" ") + c.marker + "=1";
    return environment;
}

TEST(Terminals, StartupAndKeysCellForCellInEachTerm) {
    // Up Up PgUp F1 Ins Down x, as an xterm sends them.
    const char* keys = "1b 5b 41 1b 5b 41 1b 5b 35 7e 1b 4f 50 1b 5b 32 7e 1b 5b 42 78";
    const ScreenBuffer startup = screenAfter("");
    const ScreenBuffer afterKeys = screenAfter("\x1b[A\x1b[A\x1b[5~\x1bOP\x1b[2~\x1b[Bx");
    for (const TermCase& c : kTerms) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileOf(c);
        TmuxSession session(programCommand(environmentOf(c)), 80, 25);
        ASSERT_TRUE(session.ok());
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, startup, profile)); }))
            << showsScreen(session.capture(), startup, profile).message();
        session.sendBytes(keys);
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, afterKeys, profile)); }))
            << showsScreen(session.capture(), afterKeys, profile).message();
        session.sendKeys("Escape");
        EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).find("exit status 0") == 0; }))
            << session.text();
    }
}

// A repaint at another size erases in the border colour where it may; back
// at 80x25 the screen is whole again.
TEST(Terminals, LargerTerminalAndBackInEachTerm) {
    const ScreenBuffer screen = screenAfter("\x1b[A");
    for (const TermCase& c : kTerms) {
        SCOPED_TRACE(c.label);
        const TerminalProfile profile = profileOf(c);
        TmuxSession session(programCommand(environmentOf(c)), 80, 25);
        ASSERT_TRUE(session.ok());
        session.sendBytes("1b 5b 41");
        ASSERT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, screen, profile)); }))
            << showsScreen(session.capture(), screen, profile).message();
        session.resize(100, 30);
        const std::string border = shownColour(profile, screen.border, true);
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) {
            if (!showsScreen(s, screen, profile, 3, 11)) return false;
            for (int row = 1; row <= 30; ++row) {
                for (int column = 1; column <= 100; ++column) {
                    const bool inside = row >= 3 && row <= 27 && column >= 11 && column <= 90;
                    if (!inside && s.at(row, column).background != border) return false;
                }
            }
            return true;
        })) << session.text();
        session.resize(80, 25);
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, screen, profile)); }))
            << showsScreen(session.capture(), screen, profile).message();
    }
}

}  // namespace
}  // namespace quorl::test
