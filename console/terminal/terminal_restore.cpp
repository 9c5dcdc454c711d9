#include "terminal_restore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <unistd.h>

#include "terminal_wait.h"

namespace quorl {
namespace {

struct RestoreState {
    int modesFd = -1;
    int outFd = -1;
    termios saved{};
    char bytes[256] = {};
    std::size_t length = 0;
    volatile std::sig_atomic_t armed = 0;
};
RestoreState gRestore;

// Writes as much as the terminal takes within `waitMs` of each wait for
// room, finishing short writes and retrying EINTR. Only written once the wait
// finds room, so that a blocking description shared with the shell cannot
// hold the exit for as long as the terminal takes nothing.
void sendWithin(int fd, const char* data, std::size_t length, int waitMs) noexcept {
    while (length > 0) {
        WaitTarget writable[1] = {{fd, WaitTarget::For::Writing}};
        int ready = 0;
        do {
            ready = waitForDescriptors(writable, waitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return;  // no room in time
        const auto n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return;  // EIO: hung up
        }
    }
}

}  // namespace

void prepareRestore(int modesFd, int outFd, std::string_view bytes) {
    gRestore.modesFd = modesFd;
    gRestore.outFd = outFd;
    gRestore.length = std::min(bytes.size(), sizeof gRestore.bytes);
    std::memcpy(gRestore.bytes, bytes.data(), gRestore.length);
}

bool saveTerminalModes() {
    termios current{};
    if (::tcgetattr(gRestore.modesFd, &current) != 0) return false;
    gRestore.saved = current;
    return true;
}

const termios& savedTerminalModes() { return gRestore.saved; }

void armRestore() { gRestore.armed = 1; }

// The modes come first: they never wait for output, and a terminal that
// takes no output (flow stopped, a frozen link) must still get them. On a
// terminal that has hung up both calls fail at once with EIO.
bool inTerminalForeground() noexcept {
    const int savedErrno = errno;
    const pid_t foreground = ::tcgetpgrp(gRestore.modesFd);
    errno = savedErrno;
    return foreground < 0 || foreground == ::getpgrp();
}

void restoreTerminal(int waitMs) noexcept {
    if (gRestore.armed == 0) return;
    gRestore.armed = 0;
    if (!inTerminalForeground()) return;
    const int savedErrno = errno;
    // TCSANOW: the draining forms can block for ever on a dead terminal.
    ::tcsetattr(gRestore.modesFd, TCSANOW, &gRestore.saved);
    sendWithin(gRestore.outFd, gRestore.bytes, gRestore.length, waitMs);
    errno = savedErrno;
}

}  // namespace quorl
