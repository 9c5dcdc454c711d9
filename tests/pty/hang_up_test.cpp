// The terminal going away under the program: it must end at once rather
// than read nothing for ever. The processor-time limit catches a loop that
// takes "0 bytes" as "nothing yet" and spins; it is far above what a
// correct program uses, so it measures no speed.
#include <csignal>
#include <ostream>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {

using std::chrono::milliseconds;

struct HangUpCase {
    const char* name;
    // A shell that loses its terminal passes the hang-up on to its jobs as
    // SIGHUP; under nohup, or with no shell, only the terminal tells.
    bool shellSendsHangUpSignal;
    std::vector<int> ignoredSignals;
};

std::ostream& operator<<(std::ostream& out, const HangUpCase& row) { return out << row.name; }

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpTest, EndsWithinASecondWithoutSpinning) {
    const HangUpCase& row = GetParam();
    pty::SpawnOptions options = programOptions();
    options.ignoredSignals = row.ignoredSignals;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const auto cpuBefore = std::chrono::nanoseconds(session.counters().cpuNanoseconds);

    session.hangUp();
    if (row.shellSendsHangUpSignal) session.signal(SIGHUP);
    const auto end = session.waitForEnd(milliseconds(1000));
    ASSERT_TRUE(end) << "still running a second after the hang-up";

    const std::string how = describeStatus(end->status);
    if (row.shellSendsHangUpSignal) {
        // Whichever the program notices first, the signal or the dead terminal.
        EXPECT_TRUE(how == "exited 1" || how == "killed by signal " + std::to_string(SIGHUP)) << how;
    } else {
        EXPECT_EQ(how, "exited 1");
    }
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(end->cpu - cpuBefore).count(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, HangUpTest,
    ::testing::Values(HangUpCase{"TerminalAlone", false, {}}, HangUpCase{"UnderNohup", false, {SIGHUP}},
                      HangUpCase{"ShellPassesTheSignalOn", true, {}}),
    [](const ::testing::TestParamInfo<HangUpCase>& row) { return row.param.name; });

// A key cut short by the hang-up does nothing: the lone ESC after the Up
// arrow is no Esc key, so the end is a hang-up's, exit status 1. The long
// ESCDELAY keeps the ESC undecided until the terminal has gone.
TEST(HangUp, LoneEscCutShortIsNoEscKey) {
    pty::SpawnOptions options = programOptions();
    options.environment.push_back("ESCDELAY=5000");
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const std::string readoutRow = startupScreen().at(19);

    session.send("\x1b[A\x1b");
    ASSERT_TRUE(session.readUntil([&] { return session.screen().rows().at(19) != readoutRow; }))
        << "the Up arrow before the ESC was not handled";
    session.hangUp();
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(describeStatus(end->status), "exited 1");
}

}  // namespace
}  // namespace quorl::test
