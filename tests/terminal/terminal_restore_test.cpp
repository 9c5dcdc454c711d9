// The restore in process, on a pseudo-terminal that is not the test's
// controlling terminal and a pipe for its bytes: it gives the terminal back
// once, and a second way out after it (a signal that comes once a stop has
// given the terminal back) touches nothing the shell has set since.
#include "terminal_restore.h"

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorl::test {
namespace {

std::string readPipe(int fd) {
    std::string bytes;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

TEST(TerminalRestore, GivesTheTerminalBackOnceAndThenTouchesNothing) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_NONBLOCK | O_CLOEXEC), 0);
    prepareRestore(slave, out[1], "given back", "from the background");
    ASSERT_TRUE(saveTerminalModes());
    const termios found = savedTerminalModes();

    termios raw = found;
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    armRestore();
    restoreTerminal(kRestoreAtOnce);
    EXPECT_EQ(readPipe(out[0]), "given back");
    termios now{};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag, found.c_lflag);

    // The shell sets modes of its own; a second restore leaves them.
    termios shells = found;
    shells.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &shells), 0);
    restoreTerminal(kRestoreAtOnce);
    EXPECT_EQ(readPipe(out[0]), "") << "restored twice";
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag, shells.c_lflag) << "the shell's modes overwritten";

    for (const int fd : {master, slave, out[0], out[1]}) ::close(fd);
}

// The restore's bytes go out even where the wait cannot watch the
// descriptor (select() past FD_SETSIZE): the write is tried regardless.
TEST(TerminalRestore, WritesOnADescriptorTheWaitCannotWatch) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_NONBLOCK | O_CLOEXEC), 0);
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    constexpr int kHigh = 1500;
    if (files.rlim_max <= kHigh) GTEST_SKIP() << "no descriptor as high as " << kHigh << " may be opened";
    const rlimit before = files;
    files.rlim_cur = kHigh + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_EQ(::dup2(out[1], kHigh), kHigh);
    prepareRestore(slave, kHigh, "given back", "from the background");
    ASSERT_TRUE(saveTerminalModes());
    armRestore();
    restoreTerminal(kRestoreAtOnce);
    EXPECT_EQ(readPipe(out[0]), "given back");
    for (const int fd : {master, slave, out[0], out[1], kHigh}) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace quorl::test
