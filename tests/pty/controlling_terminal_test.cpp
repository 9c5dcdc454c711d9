// Which terminal the program draws on, and when it refuses to start: with
// no terminal, or a TERM that names none able to show a full screen, it
// says so in one line on stderr, exits 1 and sends no control bytes.
#include <algorithm>
#include <ostream>
#include <string_view>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {



struct Refusal {
    const char* name;
    Attachment attachment;
    std::vector<std::string> environment;
    const char* mentions;  // the error line names the cause
};

std::ostream& operator<<(std::ostream& out, const Refusal& row) { return out << row.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, OneLineOnStderrExitOneAndNoControlBytes) {
    const Refusal& row = GetParam();
    pty::SpawnOptions options = programOptions();
    options.attachment = row.attachment;
    options.environment = row.environment;
    ScreenSession session(options);

    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "the program did not end";
    EXPECT_EQ(describeStatus(end->status), "exited 1");
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));

    const std::string& error = session.standardError();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_TRUE(error.starts_with("quorl-switches: ")) << error;
    EXPECT_TRUE(error.ends_with("\n")) << error;
    EXPECT_TRUE(contains(error, row.mentions)) << error;
    EXPECT_FALSE(contains(error, "\x1b"));
    EXPECT_EQ(session.standardOutput(), "");
    EXPECT_EQ(session.output(), "") << "bytes reached the terminal";
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
}

INSTANTIATE_TEST_SUITE_P(
    Refuses, RefusalTest,
    ::testing::Values(
        Refusal{"NoControllingTerminal", Attachment::NoTerminal, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"},
                "terminal"},
        Refusal{"TermUnset", Attachment::OutputToPipes, {"LC_ALL=C.UTF-8"}, "TERM"},
        Refusal{"TermEmpty", Attachment::OutputToPipes, {"TERM=", "LC_ALL=C.UTF-8"}, "TERM"},
        Refusal{"TermDumb", Attachment::OutputToPipes, {"TERM=dumb", "LC_ALL=C.UTF-8"}, "TERM"}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return row.param.name; });

TEST(ControllingTerminal, RedirectedOutputStillDrawsOnTheTerminal) {
    pty::SpawnOptions options = programOptions();
    options.attachment = Attachment::OutputToPipes;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(sameModes(rawModesFrom(session.modesAtStart()), session.modes()));

    expectEscEndsWithTheModes(session, session.modesAtStart());
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
    EXPECT_TRUE(sentRestore(session.output()));
    EXPECT_EQ(session.standardOutput(), "");
    EXPECT_EQ(session.standardError(), "");
}

// Standard output on a second terminal: raw modes on one terminal and the
// screen on the other would garble it (the line feeds of the frames would
// come out as CR LF), so both are the controlling terminal's.
TEST(ControllingTerminal, OutputOnAnotherTerminalDrawsOnTheControllingOne) {
    pty::SpawnOptions options = programOptions();
    options.attachment = Attachment::OutputToAnotherTerminal;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(sameModes(rawModesFrom(session.modesAtStart()), session.modes()));
    EXPECT_TRUE(sameModes(session.otherTerminalModesAtStart(), session.otherTerminalModes()));

    expectEscEndsWithTheModes(session, session.modesAtStart());
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
    EXPECT_EQ(session.otherTerminalOutput(), "");
}

TEST(ControllingTerminal, NonBlockingDescriptorLeftByAnotherProgramStillGetsWholeFrames) {
    pty::SpawnOptions options = programOptions();
    options.nonBlocking = true;
    ScreenSession session(options);
    ASSERT_TRUE(showsScreen(session, startupScreen()));

    session.holdOutput(true);
    const long writesBefore = session.counters().writeCalls;
    session.resize(30, 100);
    // The repaint's write finds the terminal full (EAGAIN): the program must
    // wait for it to drain, not take it for gone.
    ASSERT_TRUE(session.readUntil([&] { return session.counters().writeCalls > writesBefore; }));
    session.holdOutput(false);
    EXPECT_TRUE(showsScreen(session, centredStartupScreen(30, 100)));

    expectEscEndsWithTheModes(session, session.modesAtStart());
}

// A parent that leaked more descriptors than select() can watch (it takes
// those below FD_SETSIZE, 1024, only): every descriptor the program opens
// is past that. Over poll() it runs and gives the terminal back; over
// select() it refuses in one line before touching the terminal, where it
// once took the terminal and read the failed wait as a hang-up.
TEST(InheritedDescriptors, PastWhatTheWaitCanWatchRunOrRefuseInOneLine) {
    pty::SpawnOptions options = programOptions();
    options.attachment = Attachment::OutputToPipes;
    options.inheritedDescriptors = 1100;
    ScreenSession session(options);
    if (std::string_view(QUORL_EXPECTED_WAIT) == "poll") {
        ASSERT_TRUE(showsScreen(session, startupScreen()));
        expectEscEndsWithTheModes(session, session.modesAtStart());
        EXPECT_TRUE(session.screen().cursorVisible());
        EXPECT_FALSE(session.screen().clicksReported());
        return;
    }
    const auto end = session.waitForEnd();
    ASSERT_TRUE(end) << "the program did not end";
    EXPECT_EQ(describeStatus(end->status), "exited 1");
    ASSERT_TRUE(session.readUntil([&] { return session.everythingRead(); }));
    const std::string& error = session.standardError();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_TRUE(error.starts_with("quorl-switches: cannot wait on descriptor ")) << error;
    EXPECT_EQ(session.output(), "") << "bytes reached the terminal";
    EXPECT_TRUE(sameModes(session.modesAtStart(), session.modes()));
}

}  // namespace
}  // namespace quorl::test
