// The built program in tmux after an earlier program left the terminal in
// an odd state: line drawing in G0, insert mode, origin mode in a scroll
// region; and inside GNU screen in tmux, with its alternate screen off and
// on, what the user sees once Esc has given the terminal back.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/shows_screen.h"
#include "support/terminal_run.h"
#include "tmux_session.h"

namespace quorl::test {
namespace {

TerminalProfile xtermInTmux() {
    Environment environment;
    environment.term = "xterm-256color";
    environment.tmux = "/tmp/tmux-0/default,1,0";
    return profileFor(environment);
}

TEST(OddStates, EachIsPutRightOnEntryCellForCell) {
    struct Case {
        const char* label;
        const char* printf;  // what the earlier program left, for sh's printf
    };
    const Case cases[] = {
        {"line drawing in G0", "\\033(0"},
        {"line drawing shifted in from G1", "\\033)0\\016"},
        {"insert mode", "\\033[4h"},
        {"origin mode in a scroll region", "\\033[5;15r\\033[?6h"},
    };
    const TerminalProfile profile = xtermInTmux();
    const ScreenBuffer startup = TerminalRun({}).console.screen();
    const ScreenBuffer afterKeys = TerminalRun({"\x1b[A\x1b[5~\x1b[2~"}).console.screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TmuxSession session(std::string("printf '") + c.printf + "'; " + programCommand(), 80, 25);
        ASSERT_TRUE(session.ok());
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, startup, profile)); }))
            << showsScreen(session.capture(), startup, profile).message();
        session.sendBytes("1b 5b 41 1b 5b 35 7e 1b 5b 32 7e");  // Up PgUp Ins
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return bool(showsScreen(s, afterKeys, profile)); }))
            << showsScreen(session.capture(), afterKeys, profile).message();
    }
}

// GNU screen in a tmux pane, the program in its window with the TERM and
// STY screen gives it; a line of the user's is on the screen before.
TEST(GnuScreen, EscLeavesACleanScreenOrTheUsersOwn) {
    if (std::system("command -v screen >/dev/null") != 0) GTEST_SKIP() << "GNU screen is not installed";
    struct Case {
        const char* altscreen;
        bool usersLineBack;  // the alternate screen gives the user's screen back
    };
    for (const Case c : {Case{"off", false}, Case{"on", true}}) {
        SCOPED_TRACE(std::string("altscreen ") + c.altscreen);
        const std::string name = "quorl-e2e-" + std::to_string(::getpid()) + "-" + c.altscreen;
        const std::string config = "/tmp/" + name + ".screenrc";
        // autodetach off: when the tmux pane goes, the screen session ends
        // with it instead of detaching and living on, however the test ends.
        std::ofstream(config) << "startup_message off\nautodetach off\naltscreen " << c.altscreen
                              << "\nterm screen\n";
        const std::string inside = std::string("echo a line of the user; env LC_ALL=C.UTF-8 COLORTERM= ") +
                                   programUnderTest() + "; echo \"exit status $?\"; sleep 600";
        const std::string quit = "env -u TMUX screen -S " + name + " -X quit >/dev/null 2>&1";
        TmuxSession session("env -u TMUX screen -U -S " + name + " -c " + config + " sh -c '" + inside + "'", 80, 25);
        ASSERT_TRUE(session.ok());
        ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(4).find("Quorl") != std::string::npos; }))
            << session.text();
        session.sendKeys("Up Escape");
        const int statusRow = c.usersLineBack ? 2 : 1;
        EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) {
            return s.rowText(statusRow).find("exit status 0") == 0;
        })) << session.text();
        const ScreenModel screen = session.capture();
        EXPECT_EQ(screen.rowText(1).find("a line of the user") == 0, c.usersLineBack) << session.text();
        for (int row = statusRow + 1; row <= 25; ++row) {
            EXPECT_EQ(screen.rowText(row).find_first_not_of(' '), std::string::npos) << "row " << row << " is blank";
        }
        [[maybe_unused]] const int quitStatus = std::system(quit.c_str());
        std::remove(config.c_str());
    }
}

}  // namespace
}  // namespace quorl::test
