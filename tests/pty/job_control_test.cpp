// Stopping and continuing the program as a shell's job control does, and
// signals ignored on purpose (nohup).
#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {

// SIGTSTP as Ctrl+Z sends it, and SIGTTOU sent from outside: each stops
// the program as it stops any other, the terminal given back first.
class StopFromTheForegroundTest : public ::testing::TestWithParam<int> {};

TEST_P(StopFromTheForegroundTest, GivesTheTerminalBackAndContinueTakesItAgainWithAFullRepaint) {
    const int stop = GetParam();
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));

    std::size_t mark = session.output().size();
    session.signal(stop);
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(stop));
    EXPECT_TRUE(session.readUntil([&] { return sentRestore(session.outputSince(mark)); }));
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_FALSE(session.screen().clicksReported()) << "stopped with the mouse still reported";
    // The user changes a mode while the program is stopped: the program
    // must give back that one from now on.
    termios changed = session.modesAtStart();
    changed.c_cc[VERASE] = '\b';
    session.setModes(changed);

    mark = session.output().size();
    session.signal(SIGCONT);
    const auto continued = session.nextChange();
    ASSERT_TRUE(continued);
    EXPECT_EQ(describeStatus(continued->status), "continued");
    // Back on an alternate screen whose every cell is unknown until drawn.
    EXPECT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(contains(session.outputSince(mark), "\x1b[?1049h"));
    EXPECT_FALSE(session.screen().cursorVisible());
    EXPECT_TRUE(session.screen().clicksReported()) << "continued without the mouse";
    EXPECT_TRUE(sameModes(rawModesFrom(changed), session.modes()));

    // Taken over once on continuing, not once for the stop's return and
    // again for the SIGCONT.
    const std::string sinceContinue = session.outputSince(mark);
    std::size_t entries = 0;
    for (auto at = sinceContinue.find("\x1b[?1049h"); at != std::string::npos;
         at = sinceContinue.find("\x1b[?1049h", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1U);

    // A second stop gives the terminal back as the first did.
    mark = session.output().size();
    session.signal(stop);
    const auto again = session.nextChange();
    ASSERT_TRUE(again);
    EXPECT_EQ(describeStatus(again->status), "stopped by signal " + std::to_string(stop));
    EXPECT_TRUE(session.readUntil([&] { return sentRestore(session.outputSince(mark)); }));
    EXPECT_TRUE(sameModes(changed, session.modes()));
    EXPECT_FALSE(session.screen().clicksReported()) << "stopped again with the mouse still reported";
    session.signal(SIGCONT);
    EXPECT_TRUE(showsScreen(session, startupScreen()));
    expectEscEndsWithTheModes(session, changed);
}

INSTANTIATE_TEST_SUITE_P(JobControl, StopFromTheForegroundTest, ::testing::Values(SIGTSTP, SIGTTOU),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == SIGTSTP ? "SIGTSTP" : "SIGTTOU";
                         });

// A VTE terminal with the mouse left to it: the wheel's alternate scroll is
// given back at the stop and taken again on continuing; killed as a shell
// kills a stopped job (`kill %1`: SIGTERM, then SIGCONT, in the background),
// the program leaves it given back.
TEST(JobControl, StopGivesTheWheelBackAndContinueTakesItAgainInVte) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "stopped, then kill %1" : "stopped, continued, then Esc");
        pty::SpawnOptions options = programOptions();
        options.environment.insert(options.environment.end(), {"VTE_VERSION=7006", "QUORL_SWITCHES_MOUSE=off"});
        options.foregroundBackOnStop = killed;
        ScreenSession session(options);
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        EXPECT_FALSE(session.screen().alternateScroll());

        session.signal(SIGTSTP);
        const auto stopped = session.nextChange();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(SIGTSTP));
        EXPECT_TRUE(session.readUntil([&] { return session.screen().alternateScroll(); }))
            << "stopped with the wheel's alternate scroll still off";

        if (killed) {
            session.signal(SIGTERM);
            session.signal(SIGCONT);
            const auto end = session.waitForEnd();
            ASSERT_TRUE(end);
            EXPECT_EQ(describeStatus(end->status), "killed by signal " + std::to_string(SIGTERM));
            ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
            EXPECT_TRUE(session.screen().alternateScroll());
            EXPECT_FALSE(session.screen().alternate());
        } else {
            session.signal(SIGCONT);
            EXPECT_TRUE(showsScreen(session, startupScreen()));
            EXPECT_FALSE(session.screen().alternateScroll()) << "continued with the wheel as arrow keys";
            expectEscEndsWithTheModes(session, session.modesAtStart());
            EXPECT_TRUE(session.screen().alternateScroll());
        }
        EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
    }
}

struct StopCase {
    const char* name;
    // A shell puts its own modes back when a job stops; a plain kill leaves
    // the program's raw modes in place.
    bool shellResetsModes;
};

std::ostream& operator<<(std::ostream& out, const StopCase& row) { return out << row.name; }

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, ContinueAfterSigstopTakesTheTerminalAgain) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const termios raw = session.modes();

    session.signal(SIGSTOP);
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(SIGSTOP));
    if (GetParam().shellResetsModes) session.setModes(session.modesAtStart());

    const std::size_t mark = session.output().size();
    session.signal(SIGCONT);
    const auto continued = session.nextChange();
    ASSERT_TRUE(continued);
    EXPECT_EQ(describeStatus(continued->status), "continued");
    EXPECT_TRUE(session.readUntil([&] { return contains(session.outputSince(mark), "\x1b[?1049h"); }))
        << "the alternate screen was not entered again";
    EXPECT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(sameModes(raw, session.modes()));

    // The modes given back are still those found at the start, never the
    // raw ones the program found on continuing.
    expectEscEndsWithTheModes(session, session.modesAtStart());
}

INSTANTIATE_TEST_SUITE_P(Sigstop, StopSignalTest,
                         ::testing::Values(StopCase{"ShellResetsModes", true}, StopCase{"ModesLeftRaw", false}),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return row.param.name; });

// `quorl-switches &`: the job stops at its first change of the terminal's
// modes (SIGTTOU), having sent the terminal nothing.
pty::SpawnOptions backgroundJob() {
    pty::SpawnOptions options = programOptions();
    options.background = true;
    return options;
}

::testing::AssertionResult stopsForTheTerminal(ScreenSession& session) {
    auto change = session.nextChange();
    // The report of a continuing may be folded into the stop that follows it.
    if (change && describeStatus(change->status) == "continued") change = session.nextChange();
    if (!change) return ::testing::AssertionFailure() << "no stop";
    const std::string status = describeStatus(change->status);
    if (status != "stopped by signal " + std::to_string(SIGTTOU)) return ::testing::AssertionFailure() << status;
    if (!session.output().empty()) return ::testing::AssertionFailure() << "bytes reached the terminal";
    return ::testing::AssertionSuccess();
}

// A shell's kill of a stopped job sends the signal, then SIGCONT: the
// program must end by that signal, the terminal never taken.
class StoppedBackgroundJobTest : public ::testing::TestWithParam<int> {};

TEST_P(StoppedBackgroundJobTest, EndsByTheSignalItIsSentWithTheTerminalUntouched) {
    const int signal = GetParam();
    ScreenSession session(backgroundJob());
    ASSERT_TRUE(stopsForTheTerminal(session));

    session.signal(signal);
    session.signal(SIGCONT);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "the job was not ended by the signal";
    EXPECT_EQ(describeStatus(end->status), "killed by signal " + std::to_string(signal));
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
    EXPECT_EQ(session.output(), "") << "bytes reached the terminal";
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
}

INSTANTIATE_TEST_SUITE_P(KilledWhileStopped, StoppedBackgroundJobTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == SIGTERM ? "SIGTERM" : row.param == SIGINT ? "SIGINT" : "SIGHUP";
                         });

// Continued and still in the background (`bg`): stopped again, not ended.
TEST(JobControl, BackgroundJobContinuedInTheBackgroundStopsAgain) {
    ScreenSession session(backgroundJob());
    ASSERT_TRUE(stopsForTheTerminal(session));
    session.signal(SIGCONT);
    EXPECT_TRUE(stopsForTheTerminal(session));
    session.signal(SIGKILL);
    EXPECT_TRUE(session.waitForEnd());
}

// Stopped from outside (SIGSTOP, which no handler sees) while the shell
// takes the terminal back and puts its own modes on it, as an interactive
// shell does: the program's screen, hidden cursor and mouse reports are
// still on the terminal. Continued in the background, by `kill %1` (the
// signal, then SIGCONT) or by SIGCONT alone, the program gives those back
// with the bytes alone, leaves the shell's modes as they are and clears
// nothing; then it ends by the signal, or stops for the terminal until it
// is in the foreground again.
struct OutsideStop {
    const char* name;
    int signal;         // sent before SIGCONT; 0 for none
    std::string after;  // the end it brings
};

std::ostream& operator<<(std::ostream& out, const OutsideStop& row) { return out << row.name; }

class StoppedFromOutsideTest : public ::testing::TestWithParam<OutsideStop> {};

TEST_P(StoppedFromOutsideTest, ContinuedInTheBackgroundGivesTheScreenBackAndLeavesTheModes) {
    const OutsideStop& row = GetParam();
    pty::SpawnOptions options = programOptions();
    options.foregroundBackOnStop = true;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));

    session.signal(SIGSTOP);
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(SIGSTOP));
    EXPECT_TRUE(session.screen().clicksReported());
    termios shells = session.modesAtStart();
    shells.c_cc[VERASE] = '\b';
    session.setModes(shells);

    const std::size_t mark = session.output().size();
    if (row.signal != 0) session.signal(row.signal);
    session.signal(SIGCONT);
    auto change = session.nextChange();
    if (change && describeStatus(change->status) == "continued") change = session.nextChange();
    ASSERT_TRUE(change);
    // Continued alone, it stops at its next touch of the terminal: taking
    // it again (SIGTTOU), or a read it was about to make when it was
    // stopped (SIGTTIN).
    const std::string status = describeStatus(change->status);
    const bool stoppedForTheTerminal = status == "stopped by signal " + std::to_string(SIGTTOU) ||
                                       status == "stopped by signal " + std::to_string(SIGTTIN);
    if (row.signal == 0) {
        EXPECT_TRUE(stoppedForTheTerminal) << status;
    } else {
        EXPECT_EQ(status, row.after);
    }
    const std::string sent = session.outputSince(mark);
    EXPECT_FALSE(session.screen().alternate());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_FALSE(session.screen().clicksReported()) << "the shell gets the clicks";
    EXPECT_TRUE(contains(sent, "\x1b[?1000l") && contains(sent, "\x1b[?25h") && contains(sent, "\x1b[?1049l"))
        << "sent: " << sent.size() << " bytes";
    EXPECT_FALSE(contains(sent, "\x1b[J")) << "what the shell printed is cleared";
    EXPECT_TRUE(sameModes(shells, session.modes())) << "the shell's modes changed from the background";
    if (row.signal == 0) {
        // `fg`: the program has the terminal again.
        session.moveForeground(true);
        session.signal(SIGCONT);
        EXPECT_TRUE(showsScreen(session, startupScreen()));
        EXPECT_TRUE(session.screen().clicksReported());
        expectEscEndsWithTheModes(session, session.modesAtStart());
    }
}

// The shell takes the terminal while the program runs: the program's next
// read of it is from the background. It gives the screen and the mouse
// back, leaves the modes, and stops as such a read stops a process (the
// shell says "Stopped (tty input)"); `kill %1` then ends it by the signal.
TEST(JobControl, ARunningJobPutInTheBackgroundStopsAtItsNextReadAndEndsByKill) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const termios raw = session.modes();
    session.moveForeground(false);
    const std::size_t mark = session.output().size();
    session.send("\x1b[A");
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(SIGTTIN));
    EXPECT_TRUE(contains(session.outputSince(mark), "\x1b[?1049l"));
    EXPECT_FALSE(session.screen().clicksReported()) << "the shell gets the clicks";
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_TRUE(sameModes(raw, session.modes())) << "the modes were touched from the background";

    session.signal(SIGTERM);
    session.signal(SIGCONT);
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "kill %1 did not end it";
    EXPECT_EQ(describeStatus(end->status), "killed by signal " + std::to_string(SIGTERM));
}

// SIGTTIN sent from outside while the program has the terminal: no read
// of it is from the background, so nothing stops, and the keys still work.
TEST(JobControl, SigttinInTheForegroundStopsNothing) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const std::string readoutRow = startupScreen().at(19);
    session.signal(SIGTTIN);
    session.send("\x1b[A");
    EXPECT_TRUE(session.readUntil([&] { return session.screen().rows().at(19) != readoutRow; }))
        << "the program did not answer a key after SIGTTIN";
    expectEscEndsWithTheModes(session, session.modesAtStart());
}

INSTANTIATE_TEST_SUITE_P(
    JobControl, StoppedFromOutsideTest,
    ::testing::Values(OutsideStop{"KilledBySigterm", SIGTERM, "killed by signal " + std::to_string(SIGTERM)},
                      OutsideStop{"KilledBySighup", SIGHUP, "killed by signal " + std::to_string(SIGHUP)},
                      OutsideStop{"ContinuedAlone", 0, "stopped for the terminal"}),
    [](const ::testing::TestParamInfo<OutsideStop>& row) { return row.param.name; });

TEST(JobControl, SignalsIgnoredAtStartStayIgnored) {
    const std::vector<int> ignored = {SIGHUP, SIGUSR1, SIGPIPE, SIGRTMIN};
    pty::SpawnOptions options = programOptions();
    options.ignoredSignals = ignored;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const std::string readoutRow = startupScreen().at(19);

    for (const int signal : ignored) session.signal(signal);
    // Still running: the Up arrow sent after the signals changes the readout.
    session.send("\x1b[A");
    EXPECT_TRUE(session.readUntil([&] { return session.screen().rows().at(19) != readoutRow; }))
        << "the program did not answer a key after the signals";

    expectEscEndsWithTheModes(session, session.modesAtStart());
}

}  // namespace
}  // namespace quorl::test
