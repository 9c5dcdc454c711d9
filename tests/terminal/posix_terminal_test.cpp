// PosixTerminal in process: each case runs in a child whose controlling
// terminal is a fresh pseudo-terminal (forkpty), and the parent judges what
// reached the terminals and how the child ended. The child reports by its
// exit status only; gtest's checks run in the parent.
#include "posix_terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process_counters.h"
#include "support/emulation.h"
#include "support/open_pty.h"
#include "terminal/system_call_wraps.h"

namespace quorl::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a sanitizer build on a loaded machine; only a failure
// waits this long.
constexpr auto kDeadline = 10s;

// Exit statuses a child uses to say what went wrong.
constexpr int kCannotOpen = 90;
constexpr int kWrongModes = 91;

std::string describe(int status) {
    if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Reads what a non-blocking descriptor holds now.
void readAvailable(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // EAGAIN, or EIO once the slave side is gone
        }
    }
}

// A child on a terminal of its own. `body` runs in it and returns its exit
// status; it may stop at checkpoint() until the parent says go().
class TerminalChild {
public:
    explicit TerminalChild(const std::function<int(TerminalChild&)>& body) {
        if (::pipe2(toParent_, O_CLOEXEC) != 0 || ::pipe2(toChild_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            // The signals at their defaults, as a shell leaves them.
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
            std::_Exit(body(*this));
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::close(toParent_[1]);
        ::close(toChild_[0]);
    }
    ~TerminalChild() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(toParent_[0]);
        ::close(toChild_[1]);
    }
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    // In the child: tells the parent it has got here and waits for go().
    void checkpoint() {
        const char byte = 1;
        [[maybe_unused]] const auto sent = ::write(toParent_[1], &byte, 1);
        char answer = 0;
        while (::read(toChild_[0], &answer, 1) < 0 && errno == EINTR) {
        }
    }

    // In the parent: waits for the child's checkpoint without reading the
    // terminal; false at the deadline.
    bool reachedCheckpoint() {
        pollfd fd{toParent_[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) <= 0) return false;
        char byte = 0;
        return ::read(toParent_[0], &byte, 1) == 1;
    }
    void go() {
        const char byte = 1;
        [[maybe_unused]] const auto sent = ::write(toChild_[1], &byte, 1);
    }

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] int master() const { return master_; }

    // Reads the terminal (and `other`, a second master, when given) until
    // the child ends; its wait status, or nothing if it was still running at
    // the deadline.
    std::optional<int> finish(int other = -1) {
        const auto deadline = Clock::now() + kDeadline;
        int status = 0;
        while (Clock::now() < deadline) {
            readAvailable(master_, output);
            if (other >= 0) readAvailable(other, otherOutput);
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                readAvailable(master_, output);
                if (other >= 0) readAvailable(other, otherOutput);
                return status;
            }
            pollfd fds[2] = {{master_, POLLIN, 0}, {other, POLLIN, 0}};
            ::poll(fds, other >= 0 ? 2 : 1, 10);
        }
        return std::nullopt;
    }

    std::string output;       // what reached the child's terminal
    std::string otherOutput;  // what reached `other`

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
    bool ended_ = false;
};

// Whether the process is inside its wait (poll() or select(), by the build)
// or write(), as /proc says, waiting at most the deadline for it to get
// there.
::testing::AssertionResult waitsToWrite(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const auto deadline = Clock::now() + kDeadline;
    std::string last;
    while (Clock::now() < deadline) {
        std::ifstream file(path);
        if (!file) return ::testing::AssertionFailure() << "cannot read " << path;
        // "running" while it is on a processor: no system call to wait in.
        long number = -1;
        file >> number;
        if (number == SYS_write || number == SYS_ppoll || number == SYS_pselect6) return ::testing::AssertionSuccess();
#ifdef SYS_poll
        if (number == SYS_poll || number == SYS_select) return ::testing::AssertionSuccess();
#endif
        last = std::to_string(number);
        ::usleep(1000);
    }
    return ::testing::AssertionFailure() << "still in system call " << last;
}

std::unique_ptr<PosixTerminal> openTerminal() {
    std::string error;
    return PosixTerminal::open(TerminalProfile{}, error);
}

// A signal that asks the program to end and comes while it runs, just
// before the terminal is given back, must still end it by that signal:
// the handler only queued it, and the release raises it again once the
// handlers are gone. The real-time signals are among them.
class SignalBeforeReleaseTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalBeforeReleaseTest, EndsTheProcessByThatSignal) {
    const int signal = GetParam();
    if (kUnderEmulator && signal == SIGRTMAX) {
        GTEST_SKIP() << "the emulator has no host signal left to stand for SIGRTMAX";
    }
    TerminalChild child([signal](TerminalChild&) {
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        ::raise(signal);
        terminal->release();
        return 0;
    });
    const auto status = child.finish();
    ASSERT_TRUE(status) << "the child did not end";
    EXPECT_EQ(describe(*status), "killed by signal " + std::to_string(signal));
    EXPECT_NE(child.output.find("\x1b[?1049l"), std::string::npos) << "the terminal was not given back";
}

INSTANTIATE_TEST_SUITE_P(Ending, SignalBeforeReleaseTest, ::testing::Values(SIGTERM, SIGUSR1, SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& row) {
                             if (row.param == SIGTERM) return std::string("SIGTERM");
                             if (row.param == SIGUSR1) return std::string("SIGUSR1");
                             return row.param == SIGRTMIN ? std::string("SIGRTMIN") : std::string("SIGRTMAX");
                         });

// stdin and stdout both on a terminal that is not the controlling one (as
// `quorl-switches </dev/pts/5 >/dev/pts/5`): the program draws on that
// terminal, through a description of its own opened by name, and sends the
// controlling terminal nothing.
TEST(PosixTerminal, DrawsOnTheTerminalOfStdinAndStdoutWhenItIsNotTheControllingOne) {
    int otherMaster = -1;
    int otherSlave = -1;
    ASSERT_EQ(::openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
    ::fcntl(otherMaster, F_SETFL, ::fcntl(otherMaster, F_GETFL) | O_NONBLOCK);
    TerminalChild child([otherSlave](TerminalChild&) {
        ::dup2(otherSlave, STDIN_FILENO);
        ::dup2(otherSlave, STDOUT_FILENO);
        ::close(otherSlave);
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        terminal->write("FRAME");
        terminal->release();
        return 0;
    });
    ::close(otherSlave);
    const auto status = child.finish(otherMaster);
    ::close(otherMaster);
    ASSERT_TRUE(status) << "the child did not end";
    EXPECT_EQ(describe(*status), "exited 0");
    EXPECT_NE(child.otherOutput.find("FRAME"), std::string::npos) << "the frame missed stdout's terminal";
    EXPECT_EQ(child.output, "") << "bytes reached the controlling terminal";
}

// A frame dropped part-way by a resize may end inside an escape sequence:
// the next frame must begin with CAN, which aborts it. The repaint the
// resize makes due is reported by the look for more input after the frame,
// also right after a read of a key or two, when that look is otherwise
// skipped.
TEST(PosixTerminal, FrameCutByAResizeIsFollowedByCan) {
    for (const bool keyFirst : {false, true}) {
        SCOPED_TRACE(keyFirst ? "a key read before the frame" : "no key before the frame");
        TerminalChild child([keyFirst](TerminalChild& self) {
            auto terminal = openTerminal();
            if (!terminal) return kCannotOpen;
            self.checkpoint();
            if (keyFirst && terminal->read(std::nullopt).bytes != "x") return 93;
            // Far more than the terminal holds while nobody reads it.
            terminal->write(std::string(1 << 20, 'x'));
            const TerminalInput input = terminal->read(std::chrono::milliseconds(0));
            if (!input.repaint) return 92;
            terminal->write("NEXT");
            terminal->release();
            return 0;
        });
        ASSERT_TRUE(child.reachedCheckpoint());
        if (keyFirst) {
            ASSERT_EQ(::write(child.master(), "x", 1), 1);
        }
        const long before = pty::readCounters(child.pid()).writeCalls;
        child.go();
        // A short write, then one that finds the terminal full: the child
        // waits for room in its wait.
        const auto deadline = Clock::now() + kDeadline;
        while (pty::readCounters(child.pid()).writeCalls < before + 2 && Clock::now() < deadline) {
            ::usleep(1000);
        }
        ASSERT_GE(pty::readCounters(child.pid()).writeCalls, before + 2);
        ::kill(child.pid(), SIGWINCH);
        const auto status = child.finish();
        ASSERT_TRUE(status) << "the child did not end";
        EXPECT_EQ(describe(*status), "exited 0") << "92: no repaint reported after the resize";
        const auto next = child.output.find("NEXT");
        ASSERT_NE(next, std::string::npos);
        EXPECT_EQ(child.output.substr(next - 1, 5), "\x18NEXT") << "no CAN before the frame after the cut";
        EXPECT_LT(child.output.find('x'), next);
    }
}

// The modes are set, and given back, with TCSANOW: the draining forms wait
// for output to drain, for ever on a serial line whose output is stopped.
TEST(PosixTerminal, SetsAndRestoresTheModesWithoutWaitingForOutput) {
    TerminalChild child([](TerminalChild&) {
        gTcsetattrLog.count = 0;
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        terminal->write("FRAME");
        terminal->release();
        const int calls = gTcsetattrLog.count;
        if (calls < 2) return kWrongModes;  // taken over, then given back
        for (int i = 0; i < calls; ++i) {
            if (gTcsetattrLog.actions[i] != TCSANOW) return kWrongModes;
        }
        return 0;
    });
    const auto status = child.finish();
    ASSERT_TRUE(status) << "the child did not end";
    EXPECT_EQ(describe(*status), "exited 0") << "exit " << kWrongModes << ": a call without TCSANOW";
}

// No /dev/tty to open: frames go to the description shared with the shell,
// which blocks. With the terminal's output stopped, an ending signal must
// still end the program at once, not when output resumes.
TEST(PosixTerminal, WithoutADescriptionOfItsOwnAnEndingSignalEndsItWhileOutputIsStopped) {
    if (kUnderEmulator) GTEST_SKIP() << "/proc shows the emulator's own system calls";
    TerminalChild child([](TerminalChild& self) {
        gRefuseDevTty = 1;
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        ::tcflow(STDOUT_FILENO, TCOOFF);
        self.checkpoint();
        terminal->write(std::string(4096, 'x'));
        terminal->release();
        return 0;
    });
    ASSERT_TRUE(child.reachedCheckpoint());
    child.go();
    // The signal must find the child waiting for the terminal, not on its way there.
    ASSERT_TRUE(waitsToWrite(child.pid()));
    ::kill(child.pid(), SIGTERM);
    const auto status = child.finish();
    ASSERT_TRUE(status) << "still waiting for the terminal to take output";
    EXPECT_EQ(describe(*status), "killed by signal " + std::to_string(SIGTERM));
}

// A signal that came just before a frame's wait for room (its byte already
// in the pipe) is acted on by that wait: output stopped, the program ends by
// it, and does not spin on a wait that keeps finding the pipe ready.
TEST(PosixTerminal, ASignalInThePipeBeforeTheWaitForRoomEndsIt) {
    TerminalChild child([](TerminalChild&) {
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        ::tcflow(STDOUT_FILENO, TCOOFF);
        gRaiseBeforeWaitToWrite = SIGTERM;
        terminal->write(std::string(4096, 'x'));
        terminal->release();
        return 0;
    });
    const auto status = child.finish();
    ASSERT_TRUE(status) << "still waiting for the terminal to take output";
    EXPECT_EQ(describe(*status), "killed by signal " + std::to_string(SIGTERM));
}

// The same shared description at the exit (after Esc): the last frame and
// the restore bytes each wait a short while for a terminal that takes
// nothing, and the modes go back all the same.
TEST(PosixTerminal, WithoutADescriptionOfItsOwnTheExitWaitsBoundedWhileOutputIsStopped) {
    TerminalChild child([](TerminalChild&) {
        gRefuseDevTty = 1;
        termios before{};
        ::tcgetattr(STDIN_FILENO, &before);
        auto terminal = openTerminal();
        if (!terminal) return kCannotOpen;
        ::tcflow(STDOUT_FILENO, TCOOFF);
        terminal->closing();
        terminal->write(std::string(4096, 'x'));
        terminal->release();
        termios after{};
        ::tcgetattr(STDIN_FILENO, &after);
        if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) return kWrongModes;
        return 0;
    });
    const auto status = child.finish();
    ASSERT_TRUE(status) << "still waiting for the terminal to take the exit";
    EXPECT_EQ(describe(*status), "exited 0");
}

}  // namespace
}  // namespace quorl::test
