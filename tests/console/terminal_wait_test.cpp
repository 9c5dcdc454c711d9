// The wait on descriptors, in whichever build this is (poll() or select()):
// a terminal's keys, room to write, a hang-up and a signal each end it, and
// nothing else does before the time runs out.
#include "terminal_wait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <stdexcept>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/open_pty.h"

namespace quorl::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using For = WaitTarget::For;

// A pseudo-terminal pair in raw mode, as the program sets it: each key is
// there to read at once. Closed at the end.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    void closeMaster() {
        ::close(master);
        master = -1;
    }
};

TEST(TerminalWait, IsTheOneTheBuildAskedFor) { EXPECT_STREQ(descriptorWaitName(), QUORL_EXPECTED_WAIT); }

// A target switched off (descriptor -1) is left out, as poll() leaves it.
TEST(TerminalWait, KeysOnATerminalEndItAndOnlyThatTargetIsReady) {
    Pty pty;
    int signalPipe[2];
    ASSERT_EQ(::pipe(signalPipe), 0);
    ASSERT_EQ(::write(pty.master, "a", 1), 1);
    WaitTarget targets[3] = {{signalPipe[0], For::Reading}, {pty.slave, For::Reading}, {-1, For::Writing}};
    EXPECT_EQ(waitForDescriptors(targets, 5000), 1);
    EXPECT_FALSE(targets[0].ready);
    EXPECT_TRUE(targets[1].ready);
    EXPECT_FALSE(targets[2].ready);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
}

TEST(TerminalWait, WithNothingToReadItTimesOutAfterTheLimit) {
    Pty pty;
    WaitTarget targets[1] = {{pty.slave, For::Reading, true}};
    const auto start = Clock::now();
    EXPECT_EQ(waitForDescriptors(targets, 50), 0);
    EXPECT_GE(Clock::now() - start, 45ms);
    EXPECT_FALSE(targets[0].ready);
}

TEST(TerminalWait, ATerminalWithRoomIsReadyToWrite) {
    Pty pty;
    WaitTarget targets[1] = {{pty.slave, For::Writing}};
    EXPECT_EQ(waitForDescriptors(targets, 5000), 1);
    EXPECT_TRUE(targets[0].ready);
}

TEST(TerminalWait, AFullPipeIsNotReadyToWrite) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
    WaitTarget targets[1] = {{fds[1], For::Writing}};
    EXPECT_EQ(waitForDescriptors(targets, 20), 0);
    EXPECT_FALSE(targets[0].ready);
    ::close(fds[0]);
    ::close(fds[1]);
}

// The terminal's other side gone: the wait ends at once, and the read it
// was waiting for then reports the hang-up.
TEST(TerminalWait, AHungUpTerminalIsReadyAndItsReadSaysSo) {
    Pty pty;
    pty.closeMaster();
    WaitTarget targets[1] = {{pty.slave, For::Reading}};
    EXPECT_EQ(waitForDescriptors(targets, 5000), 1);
    EXPECT_TRUE(targets[0].ready);
    char byte = 0;
    EXPECT_LE(::read(pty.slave, &byte, 1), 0);
}

void onAlarm(int) {}

TEST(TerminalWait, ASignalHandlerEndsAnUnlimitedWaitWithEintr) {
    Pty pty;
    struct sigaction action {};
    action.sa_handler = onAlarm;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &before), 0);
    itimerval timer{};
    timer.it_value.tv_usec = 20000;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);
    WaitTarget targets[1] = {{pty.slave, For::Reading}};
    const int answer = waitForDescriptors(targets, -1);
    const int error = errno;
    ::sigaction(SIGALRM, &before, nullptr);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_FALSE(targets[0].ready);
}

// A descriptor that is not open is never waited on for ever: either the
// wait fails or it reports the descriptor ready, for the read to fail.
TEST(TerminalWait, AClosedDescriptorEndsTheWaitAtOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    WaitTarget targets[1] = {{fds[0], For::Reading}};
    const int answer = waitForDescriptors(targets, -1);
    EXPECT_TRUE(answer == -1 || (answer == 1 && targets[0].ready)) << "answer " << answer;
}

}  // namespace
}  // namespace quorl::test
