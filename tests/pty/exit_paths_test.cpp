// Taking the terminal over, and giving it back exactly on every way out:
// Esc and every signal that ends a process, each sent from outside.
#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"
#include "support/emulation.h"
#include "terminal_restore.h"

namespace quorl::test {
namespace {

TEST(TakeOver, RawModeAlternateScreenHiddenCursorNoWrapNoMouse) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(sameModes(rawModesFrom(session.modesAtStart()), session.modes()));
    EXPECT_FALSE(session.screen().cursorVisible());
    for (const char* sequence : {"\x1b[?1049h", "\x1b[?25l", "\x1b[?7l", "\x1b[?1000l", "\x1b[?1002l",
                                 "\x1b[?1003l", "\x1b[?1006l"}) {
        EXPECT_TRUE(contains(session.output(), sequence)) << "missing " << sequence + 1;
    }
    // The keypad stays in the mode it was found in.
    EXPECT_FALSE(contains(session.output(), "\x1b="));
    EXPECT_FALSE(contains(session.output(), "\x1b[?1h"));
    EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
    // Then clicks, in the SGR form (this terminal is known to send them).
    EXPECT_TRUE(session.screen().clicksReported());
    EXPECT_TRUE(session.screen().sgrMouse());
}

TEST(TakeOver, CtrlCCtrlZAndCtrlBackslashAreKeysNotSignals) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    // Keys with no action beep; with ISIG on the terminal would have sent
    // SIGINT, SIGTSTP and SIGQUIT instead.
    session.send("\x03\x1a\x1c");
    EXPECT_TRUE(session.readUntil([&] { return session.screen().bells() >= 3; }));
    session.send("\x1b");
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(describeStatus(end->status), "exited 0");
}

struct ExitPath {
    const char* name;
    int signal;              // 0: a key
    const char* keys = "";  // the bytes of that key
};

std::ostream& operator<<(std::ostream& out, const ExitPath& path) { return out << path.name; }

// Esc, every signal whose default action ends a process (the real-time ones
// by their first and last), and the crash signals.
const ExitPath kExitPaths[] = {
    {"Esc", 0, "\x1b"},
    // Pressed twice within the Esc wait, or delivered in one read.
    {"EscTwice", 0, "\x1b\x1b"},
    {"EscTwiceThenAKey", 0, "\x1b\x1bx"},
    {"SIGTERM", SIGTERM},
    {"SIGINT", SIGINT},
    {"SIGHUP", SIGHUP},
    {"SIGQUIT", SIGQUIT},
    {"SIGUSR1", SIGUSR1},
    {"SIGUSR2", SIGUSR2},
    {"SIGALRM", SIGALRM},
    {"SIGPIPE", SIGPIPE},
    {"SIGVTALRM", SIGVTALRM},
    {"SIGPROF", SIGPROF},
    {"SIGXCPU", SIGXCPU},
    {"SIGXFSZ", SIGXFSZ},
    {"SIGTRAP", SIGTRAP},
    {"SIGSYS", SIGSYS},
#if defined(__linux__)
    {"SIGIO", SIGIO},
    {"SIGPWR", SIGPWR},
    {"SIGSTKFLT", SIGSTKFLT},
#endif
#ifdef SIGRTMIN
    {"SIGRTMIN", SIGRTMIN},
    {"SIGRTMAX", SIGRTMAX},
#endif
#ifdef SIGEMT
    {"SIGEMT", SIGEMT},
#endif
    {"SIGSEGV", SIGSEGV},
    {"SIGBUS", SIGBUS},
    {"SIGFPE", SIGFPE},
    {"SIGILL", SIGILL},
    {"SIGABRT", SIGABRT},
};

class ExitPathTest : public ::testing::TestWithParam<ExitPath> {};

TEST_P(ExitPathTest, GivesTheTerminalBackExactly) {
    const ExitPath& path = GetParam();
#ifdef SIGRTMAX
    if (kUnderEmulator && path.signal == SIGRTMAX) {
        GTEST_SKIP() << "the emulator has no host signal left to stand for SIGRTMAX";
    }
#endif
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const std::size_t mark = session.output().size();

    if (path.signal == 0) {
        session.send(path.keys);
    } else {
        session.signal(path.signal);
    }
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "the program did not end";
    EXPECT_EQ(describeStatus(end->status),
              path.signal == 0 ? "exited 0" : "killed by signal " + std::to_string(path.signal));

    EXPECT_TRUE(session.readUntil([&] { return sentRestore(session.outputSince(mark)); }))
        << "restore bytes not sent";
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_FALSE(session.screen().clicksReported()) << "the mouse is not given back";
    EXPECT_FALSE(end->leftNonBlocking);
    EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
}

// In a VTE terminal with the mouse left to it, the wheel's alternate scroll
// is off while the program runs and on again however it ends.
TEST_P(ExitPathTest, GivesTheWheelBackInVte) {
    const ExitPath& path = GetParam();
#ifdef SIGRTMAX
    if (kUnderEmulator && path.signal == SIGRTMAX) {
        GTEST_SKIP() << "the emulator has no host signal left to stand for SIGRTMAX";
    }
#endif
    pty::SpawnOptions options = programOptions();
    options.environment.insert(options.environment.end(), {"VTE_VERSION=7006", "QUORL_SWITCHES_MOUSE=off"});
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_FALSE(session.screen().alternateScroll());
    const std::size_t mark = session.output().size();

    if (path.signal == 0) {
        session.send(path.keys);
    } else {
        session.signal(path.signal);
    }
    ASSERT_TRUE(session.waitForEnd()) << "the program did not end";
    EXPECT_TRUE(session.readUntil([&] { return sentRestore(session.outputSince(mark)); }))
        << "restore bytes not sent";
    EXPECT_TRUE(session.screen().alternateScroll());
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitPathTest, ::testing::ValuesIn(kExitPaths),
                         [](const ::testing::TestParamInfo<ExitPath>& row) { return row.param.name; });

// Keys that beep, pasted far faster than their tones sound: while a beep
// waits for room in the tone queue only the most recent keys are kept, so
// an Esc typed after the paste ends the program once the kept keys and the
// queued tones are done (about 5 s), not after every key's tone.
TEST(EscAfterAPaste, OfTenThousandUnhandledKeysEndsTheProgram) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    session.send(std::string(10000, 'x'));
    expectEscEndsWithTheModes(session, session.modesAtStart());
}

// A terminal that takes no output (flow stopped, a frozen link, a full pty)
// keeps no way out waiting: an ending signal gives up the frame waiting to
// go out, and after Esc the exit frame waits for room no longer than the
// restore bytes do.
struct StoppedOutputExit {
    const char* name;
    const char* keys;  // their frame finds the terminal full
    int signal;        // sent then; 0 for none
    const char* ending;
};

std::ostream& operator<<(std::ostream& out, const StoppedOutputExit& row) { return out << row.name; }

class ExitPathWhileOutputIsStopped : public ::testing::TestWithParam<StoppedOutputExit> {};

TEST_P(ExitPathWhileOutputIsStopped, EndsWithTheModesGivenBack) {
    const StoppedOutputExit& row = GetParam();
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    session.holdOutput(true);
    const long writesBefore = session.counters().writeCalls;
    session.send(row.keys);
    ASSERT_TRUE(session.readUntil([&] { return session.counters().writeCalls > writesBefore; }));

    const std::size_t mark = session.output().size();
    const auto sent = std::chrono::steady_clock::now();
    if (row.signal != 0) session.signal(row.signal);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "still waiting for the terminal to take output";
    EXPECT_EQ(describeStatus(end->status), row.ending);
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
    EXPECT_FALSE(end->leftNonBlocking);
    // The exit waits for a terminal that takes nothing once, for its last
    // frame; the restore after it does not wait again.
    EXPECT_LT(end->at - sent, std::chrono::milliseconds(kRestoreWaitMs * 3 / 2));
    // The exit let output flow again, so that the restore could be queued.
    EXPECT_TRUE(session.readUntil([&] { return sentRestore(session.outputSince(mark)); }))
        << "the restore never reached the terminal";
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_FALSE(session.screen().clicksReported()) << "the mouse is not given back";
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ExitPathWhileOutputIsStopped,
    ::testing::Values(StoppedOutputExit{"SigtermDuringAFrame", "\x1b[A", SIGTERM, "killed by signal 15"},
                      StoppedOutputExit{"SigintDuringAFrame", "\x1b[A", SIGINT, "killed by signal 2"},
                      StoppedOutputExit{"Esc", "\x1b", 0, "exited 0"}),
    [](const ::testing::TestParamInfo<StoppedOutputExit>& row) { return row.param.name; });

// A terminal that stopped reading (a stalled link, a frozen window) with
// the pty full of frames it never took: the way out discards them and
// writes the restore, so that once the terminal reads again the restore is
// the last it gets, and the shell has the mouse, the cursor and its screen
// back.
class ExitPathWhileTheTerminalTakesNothing : public ::testing::TestWithParam<StoppedOutputExit> {};

TEST_P(ExitPathWhileTheTerminalTakesNothing, LeavesTheRestoreLastForTheTerminalToRead) {
    const StoppedOutputExit& row = GetParam();
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const std::size_t mark = session.output().size();
    session.stopReading(true);
    // Every resize is a frame that paints every cell, until the pty is full.
    for (int i = 0; i < 400 && !session.outputFull(); ++i) {
        session.resize(25 + i % 2, 80 + i % 2);
        session.readUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(session.outputFull()) << "the frames never filled the pty";

    session.send(row.keys);
    if (row.signal != 0) session.signal(row.signal);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "still waiting for the terminal to take output";
    EXPECT_EQ(describeStatus(end->status), row.ending);
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));

    session.stopReading(false);
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
    const std::string woken = session.outputSince(mark);
    const std::size_t restore = woken.rfind('\x18');
    ASSERT_NE(restore, std::string::npos) << "no restore after the frames";
    EXPECT_TRUE(sentRestore(woken.substr(restore)));
    EXPECT_TRUE(woken.ends_with("\x1b[?1049l")) << "the restore is not the last the terminal reads";
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_FALSE(session.screen().clicksReported()) << "the mouse is not given back";
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ExitPathWhileTheTerminalTakesNothing,
    ::testing::Values(StoppedOutputExit{"Esc", "\x1b", 0, "exited 0"},
                      StoppedOutputExit{"Sigterm", "", SIGTERM, "killed by signal 15"},
                      StoppedOutputExit{"Sigint", "", SIGINT, "killed by signal 2"}),
    [](const ::testing::TestParamInfo<StoppedOutputExit>& row) { return row.param.name; });

// The checks above can see a terminal left broken: SIGKILL gives the program
// no chance to restore anything.
TEST(ExitPathChecks, SeeTheTerminalLeftBrokenByAnUncatchableKill) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    session.signal(SIGKILL);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(describeStatus(end->status), "killed by signal " + std::to_string(SIGKILL));
    EXPECT_FALSE(sameModes(session.modesAtStart(), session.modes()));
    EXPECT_TRUE(session.screen().alternate());
}

// The Linux console has no alternate screen to leave: the restore clears
// it instead, and puts the console's bell back as it was.
TEST(LinuxConsole, CrashLeavesTheScreenClearedAndTheBellReset) {
    if (kUnderEmulator) GTEST_SKIP() << "the emulator prints its own report of the crash on the terminal";
    pty::SpawnOptions options = programOptions();
    options.environment = {"TERM=linux", "LC_ALL=C.UTF-8"};
    ScreenSession session(options);
    ASSERT_TRUE(session.readUntil([&] { return session.screen().rows() == startupScreen(); }))
        << sameRows(startupScreen(), session.screen().rows());
    EXPECT_FALSE(contains(session.output(), "\x1b[?1049h"));

    const std::size_t mark = session.output().size();
    session.signal(SIGSEGV);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(describeStatus(end->status), "killed by signal " + std::to_string(SIGSEGV));
    EXPECT_TRUE(session.readUntil([&] { return contains(session.outputSince(mark), "\x1b[H\x1b[J"); }));
    EXPECT_TRUE(contains(session.outputSince(mark), "\x1b[10]\x1b[11]"));
    const std::vector<std::string> blank(25, std::string(80, ' '));
    EXPECT_TRUE(sameRows(blank, session.screen().rows()));
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
    EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
}

}  // namespace
}  // namespace quorl::test
