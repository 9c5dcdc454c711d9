// The built program in tmux with the mouse: clicks as the terminal under
// tmux's client reports them (tmux reads them and passes them on to the
// pane in the form the program asked for) and as report bytes written to
// the pane itself; the mouse mode as tmux sees it while the program runs
// and once Esc has given the terminal back.
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tmux_session.h"

namespace quorl::test {
namespace {

// A report in the SGR form at a terminal cell (1-based).
std::string sgr(int button, int column, int row, char final = 'M') {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + final;
}
// A left click, press and release, as a terminal sends it.
std::string click(int column, int row) { return sgr(0, column, row) + sgr(0, column, row, 'm'); }

// Switch n's body, upper knob row, on a screen whose top-left cell is
// (top, left) of the pane.
int switchColumn(int switchNumber, int left = 1) { return left + 21 + 5 * (switchNumber - 1) + 1; }
int knobRow(int top = 1) { return top + 10; }

bool showsAddress(const ScreenModel& screen, const std::string& value, int top = 1, int left = 1) {
    return paneRows(screen, top + 19, 1, left + 23, 31)[0] == " Node Address (Decimal) = " + value;
}

TEST(Mouse, ClicksFlipTheSwitchesAndNothingElseBeeps) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); })) << session.text();
    EXPECT_EQ(session.paneFormat("#{mouse_any_flag} #{mouse_sgr_flag} #{mouse_button_flag} #{mouse_all_flag}"),
              "1 1 0 0")
        << "clicks in the SGR form, and no motion";
    const std::string output = "/tmp/quorl-e2e-mouse-" + std::to_string(::getpid());
    std::remove(output.c_str());
    session.recordOutput(output);

    session.sendFromClientTerminal(hexOf(click(switchColumn(4), knobRow())));
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return showsAddress(s, "  8  "); })) << session.text();
    session.sendFromClientTerminal(hexOf(click(switchColumn(8), knobRow())));
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return showsAddress(s, "136  "); })) << session.text();

    // Elsewhere, other buttons, the wheel: nothing, and no bell. Then a
    // click written to the pane as the report bytes themselves, whose
    // effect shows that everything before it has been read.
    session.sendFromClientTerminal(hexOf(click(40, 4)));                        // the title
    session.sendFromClientTerminal(hexOf(click(switchColumn(1), 8)));           // the panel's top line
    session.sendBytes(hexOf(sgr(2, switchColumn(1), knobRow())));                // right button
    session.sendBytes(hexOf(sgr(1, switchColumn(1), knobRow())));                // middle button
    session.sendBytes(hexOf(sgr(64, switchColumn(1), knobRow())));               // wheel
    session.sendBytes(hexOf(sgr(0, switchColumn(1), knobRow(), 'm')));           // a release alone
    session.sendBytes(hexOf(click(switchColumn(2), knobRow())));
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return showsAddress(s, "138  "); })) << session.text();
    const std::string written = fileText(output);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written.find('\a'), std::string::npos) << "a bell was rung";

    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).find("exit status 0") == 0; }))
        << session.text();
    EXPECT_EQ(session.paneFormat("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0") << "the mouse mode is not given back";
    std::remove(output.c_str());
}

TEST(Mouse, ClickLandsOnTheCentredScreen) {
    TmuxSession session(programCommand(), 100, 30);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 3, 11); })) << session.text();
    // Where switch 1 would be on an 80x25 terminal is left of the panel
    // here: nothing.
    session.sendFromClientTerminal(hexOf(click(switchColumn(1), knobRow())));
    session.sendFromClientTerminal(hexOf(click(switchColumn(3, 11), knobRow(3))));
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return showsAddress(s, "  4  ", 3, 11); }))
        << session.text();
}

TEST(Mouse, OffLeavesTheMouseToTheTerminal) {
    TmuxSession session(programCommand("QUORL_SWITCHES_MOUSE=off"), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); })) << session.text();
    EXPECT_EQ(session.paneFormat("#{mouse_any_flag}"), "0");
}

// Whether the process runs the program: by its name, or, under a user-mode
// emulator (qemu-aarch64 running the program), by a word of its command line.
bool isTheProgram(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    if (fileText(proc + "/comm").starts_with("quorl-switches")) return true;
    std::istringstream words(fileText(proc + "/cmdline"));
    for (std::string word; std::getline(words, word, '\0');) {
        const std::string name = word.substr(word.rfind('/') + 1);
        if (name.starts_with("quorl-switches")) return true;
    }
    return false;
}

// The program's process among the descendants of `ancestor` (the pane's
// shell), or -1.
pid_t programBelow(pid_t ancestor) {
    std::vector<pid_t> generation{ancestor};
    for (int depth = 0; depth < 4 && !generation.empty(); ++depth) {
        std::vector<pid_t> children;
        for (const pid_t parent : generation) {
            const std::string task = std::to_string(parent);
            std::istringstream in(fileText("/proc/" + task + "/task/" + task + "/children"));
            for (pid_t child = 0; in >> child;) {
                if (isTheProgram(child)) return child;
                children.push_back(child);
            }
        }
        generation = children;
    }
    return -1;
}

bool paneBecomes(const TmuxSession& session, const std::string& format, const std::string& value) {
    for (int i = 0; i < 200; ++i) {
        if (session.paneFormat(format) == value) return true;
        ::usleep(20000);
    }
    return false;
}

// bash in the pane runs the program as its job, and the program is stopped
// from outside (SIGSTOP), so that bash takes the terminal with the
// program's screen, hidden cursor and mouse reports still on it. Continued
// in the background, by bash's `kill %1` (SIGTERM, then SIGCONT) or by a
// SIGCONT from outside, the program gives those back; after the SIGCONT it
// waits, stopped, for `fg`, which gives it the terminal again.
TEST(StoppedFromOutside, InBashTheShellGetsTheMouseTheCursorAndItsScreenBack) {
    if (std::system("command -v bash >/dev/null") != 0) GTEST_SKIP() << "bash is not installed";
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "kill %1" : "SIGCONT from outside, then fg");
        TmuxSession session("env PS1='$ ' bash --norc --noprofile -i", 80, 25);
        ASSERT_TRUE(session.ok());
        session.sendKeys("-l 'env TERM=xterm-256color LC_ALL=C.UTF-8 COLORTERM= " + programUnderTest() + "'");
        session.sendKeys("Enter");
        ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); })) << session.text();
        const pid_t program = programBelow(std::stoi(session.paneFormat("#{pane_pid}")));
        ASSERT_GT(program, 0) << "the program's process is not under the pane's shell";
        ASSERT_EQ(session.paneFormat("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0");

        ::kill(program, SIGSTOP);
        // bash says so once it has the terminal back, and then reads a line.
        ASSERT_TRUE(session.waitFor([](const ScreenModel& s) {
            for (int row = 1; row <= static_cast<int>(s.rows().size()); ++row) {
                if (s.rowText(row).starts_with("[1]+  Stopped")) return true;
            }
            return false;
        })) << session.text();
        if (killed) {
            session.sendKeys("-l 'kill %1'");
            session.sendKeys("Enter");
        } else {
            ::kill(program, SIGCONT);
        }
        EXPECT_TRUE(paneBecomes(session, "#{alternate_on} #{mouse_any_flag} #{cursor_flag}", "0 0 1"))
            << session.paneFormat("#{alternate_on} #{mouse_any_flag} #{cursor_flag}") << "\n"
            << session.text();
        if (!killed) {
            session.sendKeys("-l fg");
            session.sendKeys("Enter");
            EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); })) << session.text();
            EXPECT_EQ(session.paneFormat("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0");
            session.sendKeys("Escape");
            EXPECT_TRUE(paneBecomes(session, "#{alternate_on} #{mouse_any_flag} #{cursor_flag}", "0 0 1"))
                << session.text();
        }
    }
}

}  // namespace
}  // namespace quorl::test
