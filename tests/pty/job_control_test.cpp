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

TEST(JobControl, StopGivesTheTerminalBackAndContinueTakesItAgainWithAFullRepaint) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));

    std::size_t mark = session.output().size();
    session.signal(SIGTSTP);
    const auto stopped = session.nextChange();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(describeStatus(stopped->status), "stopped by signal " + std::to_string(SIGTSTP));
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

    expectEscEndsWithTheModes(session, changed);
    // Taken over once on continuing, not once for the stop's return and
    // again for the SIGCONT.
    const std::string sinceContinue = session.outputSince(mark);
    std::size_t entries = 0;
    for (auto at = sinceContinue.find("\x1b[?1049h"); at != std::string::npos;
         at = sinceContinue.find("\x1b[?1049h", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1U);
}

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
