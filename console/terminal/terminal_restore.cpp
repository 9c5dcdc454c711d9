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

struct RestoreBytes {
    char bytes[256] = {};
    std::size_t length = 0;
};

struct RestoreState {
    int modesFd = -1;
    int outFd = -1;
    termios saved{};
    RestoreBytes foreground;
    RestoreBytes background;
    volatile std::sig_atomic_t armed = 0;
};
RestoreState gRestore;

// How long a restore that may not wait for a stalled terminal still waits
// for a busy one: another writer (the shell, printing its prompt as a job it
// has just killed ends) holds the terminal's write lock for a moment, and
// meanwhile the terminal counts as having no room.
constexpr int kBusyTerminalMs = 100;

void keep(RestoreBytes& into, std::string_view bytes) {
    into.length = std::min(bytes.size(), sizeof into.bytes);
    std::memcpy(into.bytes, bytes.data(), into.length);
}

// Writes as much as the terminal takes within `waitMs` of each wait for
// room, finishing short writes and retrying EINTR; true once all is
// written. Only written once the wait finds room, so that a blocking
// description shared with the shell cannot hold the exit for as long as the
// terminal takes nothing. A wait that fails (a descriptor it cannot watch)
// does not stop the restore: the write is tried regardless, and the restore
// gives up at the first that takes nothing.
bool sendWithin(int fd, const RestoreBytes& restore, int waitMs) noexcept {
    const char* data = restore.bytes;
    std::size_t length = restore.length;
    while (length > 0) {
        WaitTarget writable[1] = {{fd, WaitTarget::For::Writing}};
        int ready = 0;
        do {
            ready = waitForDescriptors(writable, waitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return false;  // no room in time
        const auto n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n == 0 || ready < 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;  // EIO: hung up
        }
    }
    return true;
}

// The terminal took nothing for the whole wait (a stalled link, a frozen
// window): the frames queued for it and never taken are worth nothing now.
// They are discarded, so that the restore is what the terminal reads when
// it wakes. Output stopped on purpose (tcflow) takes nothing even then, and
// is let flow again so that the restore can be queued at all.
void sendAfterDiscarding() noexcept {
    ::tcflush(gRestore.modesFd, TCOFLUSH);
    if (sendWithin(gRestore.outFd, gRestore.foreground, kBusyTerminalMs)) return;
    ::tcflow(gRestore.modesFd, TCOON);
    sendWithin(gRestore.outFd, gRestore.foreground, kBusyTerminalMs);
}

// From the background the modes are the shell's now, and changing them would
// stop the program (SIGTTOU): only the bytes go out, with SIGTTOU held back
// so that a terminal set to stop background output (TOSTOP) takes them.
// Nothing queued is discarded: the shell's own output may be in it.
void sendFromBackground(int waitMs) noexcept {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);  // macros on some hosts (macOS): no ::
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    sendWithin(gRestore.outFd, gRestore.background, std::max(waitMs, kBusyTerminalMs));
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void prepareRestore(int modesFd, int outFd, std::string_view bytes, std::string_view backgroundBytes) {
    gRestore.modesFd = modesFd;
    gRestore.outFd = outFd;
    keep(gRestore.foreground, bytes);
    keep(gRestore.background, backgroundBytes);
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
    const int savedErrno = errno;
    if (!inTerminalForeground()) {
        sendFromBackground(waitMs);
    } else {
        // TCSANOW: the draining forms can block for ever on a dead terminal.
        ::tcsetattr(gRestore.modesFd, TCSANOW, &gRestore.saved);
        if (!sendWithin(gRestore.outFd, gRestore.foreground, waitMs)) sendAfterDiscarding();
    }
    errno = savedErrno;
}

}  // namespace quorl
