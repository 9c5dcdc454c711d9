#include "posix_terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "terminal_modes.h"

namespace quorl {
namespace {

// How long the restore waits for a terminal that a non-blocking descriptor
// reports full: it may run in a signal handler, and must not hang there.
constexpr int kRestoreWaitMs = 1000;

// What a signal handler needs to give the terminal back: fixed before the
// terminal is taken over, used with write() and tcsetattr() only.
struct RestoreState {
    int outFd = -1;
    int modesFd = -1;
    termios saved{};
    char bytes[256] = {};
    std::size_t length = 0;
    volatile std::sig_atomic_t active = 0;
};
RestoreState gRestore;

// Finishes short writes and retries EINTR. The descriptor may have been left
// non-blocking by another program; a full terminal is then waited for, as
// a blocking write would, for at most `waitMs` (-1: as long as it takes).
// Async-signal-safe.
bool sendAll(int fd, const char* data, std::size_t length, int waitMs) noexcept {
    while (length > 0) {
        const auto n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{fd, POLLOUT, 0};
            int ready = 0;
            do {
                ready = ::poll(&writable, 1, waitMs);
            } while (ready < 0 && errno == EINTR);
            if (ready > 0) continue;  // writable, or an error the write will report
        }
        return false;
    }
    return true;
}

// Idempotent and async-signal-safe. On a terminal that has hung up both
// calls fail at once with EIO: nothing here can block on it.
void restoreTerminal() noexcept {
    if (gRestore.active == 0) return;
    gRestore.active = 0;
    const int savedErrno = errno;
    sendAll(gRestore.outFd, gRestore.bytes, gRestore.length, kRestoreWaitMs);
    // TCSANOW: the draining forms can block for ever on a dead terminal.
    ::tcsetattr(gRestore.modesFd, TCSANOW, &gRestore.saved);
    errno = savedErrno;
}

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

void PosixTerminal::restoreNow() noexcept { restoreTerminal(); }

std::unique_ptr<PosixTerminal> PosixTerminal::open(const TerminalProfile& profile, std::string& error) {
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    bool owns = false;
    if (::isatty(inFd) == 0 || ::isatty(outFd) == 0) {
        // Input or output is redirected: the controlling terminal is still
        // the user's, and the redirected stream gets no control bytes.
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = failure("cannot open terminal");
            return nullptr;
        }
        inFd = outFd = fd;
        owns = true;
    }
    std::unique_ptr<PosixTerminal> terminal(new PosixTerminal(inFd, outFd, owns, profile));
    if (!terminal->enter(error)) return nullptr;
    return terminal;
}

PosixTerminal::PosixTerminal(int inFd, int outFd, bool ownsFd, const TerminalProfile& profile)
    : inFd_(inFd), outFd_(outFd), ownsFd_(ownsFd), enterBytes_(enterSequence(profile)) {
    const std::string restore = restoreSequence(profile);
    gRestore.length = std::min(restore.size(), sizeof gRestore.bytes);
    std::memcpy(gRestore.bytes, restore.data(), gRestore.length);
    gRestore.outFd = outFd_;
    gRestore.modesFd = inFd_;
}

void PosixTerminal::closeOwnedFd() {
    if (ownsFd_) ::close(inFd_);
    ownsFd_ = false;
}

bool PosixTerminal::enter(std::string& error) {
    if (::tcgetattr(inFd_, &gRestore.saved) != 0) {
        error = failure("cannot read terminal modes");
    } else if (!signals_.install(restoreTerminal, error)) {
        // install() has said why.
    } else if (!takeOver()) {
        error = failure("cannot set raw mode");
        signals_.uninstall();
    } else {
        readSize();
        return true;
    }
    closeOwnedFd();
    released_ = true;
    return false;
}

bool PosixTerminal::takeOver() {
    // Raw as cfmakeraw sets it: no echo, no line editing, no signals from
    // Ctrl+C, Ctrl+Z or Ctrl+\ (they arrive as characters), no output
    // processing. One byte at a time; the wait is poll()'s.
    termios raw = gRestore.saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(inFd_, TCSANOW, &raw) != 0) return false;
    gRestore.active = 1;
    sendAll(outFd_, enterBytes_.data(), enterBytes_.size(), -1);
    return true;
}

PosixTerminal::~PosixTerminal() { release(); }

void PosixTerminal::release() {
    if (released_) return;
    released_ = true;
    restoreTerminal();
    signals_.uninstall();
    closeOwnedFd();
}

void PosixTerminal::readSize() {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size_ = TerminalSize{ws.ws_row, ws.ws_col};
    }
}

void PosixTerminal::write(std::string_view bytes) {
    if (gone_ || released_) return;
    if (!sendAll(outFd_, bytes.data(), bytes.size(), -1)) gone_ = true;
}

void PosixTerminal::suspend() {
    // Stop as the shell expects, with the terminal given back first.
    restoreTerminal();
    TerminalSignals::stopAsUnhandled();
    // Continued. The modes found now are the ones the shell handed back
    // (the user may have changed them meanwhile): they are the ones to
    // restore at the end. After a SIGSTOP, by contrast, the modes found may
    // be the program's own raw ones, so only this path reads them again.
    termios current{};
    if (::tcgetattr(inFd_, &current) == 0) gRestore.saved = current;
}

void PosixTerminal::handleSignals(TerminalInput& input) {
    SignalSet arrived = signals_.drain();
    const auto endIfAsked = [&arrived] {
        // SIGTERM, SIGINT, SIGHUP, SIGQUIT from outside: give the terminal
        // back, then end as that signal ends a process.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
            if (arrived.test(static_cast<std::size_t>(signal))) {
                restoreTerminal();
                TerminalSignals::dieAsUnhandled(signal);
            }
        }
    };
    endIfAsked();
    if (arrived.test(SIGTSTP)) {
        suspend();
        // The SIGCONT that woke the program, and whatever came while it
        // was stopped.
        arrived |= signals_.drain();
        endIfAsked();
        arrived.set(SIGCONT);
    }
    if (arrived.test(SIGCONT)) {
        // Stopped by anything (SIGTSTP, SIGSTOP, SIGTTOU): whoever had the
        // terminal meanwhile may have changed its modes and screen.
        takeOver();
    }
    if (arrived.test(SIGCONT) || arrived.test(SIGWINCH)) {
        readSize();
        input.repaint = true;
    }
}

TerminalInput PosixTerminal::read(std::optional<std::chrono::milliseconds> timeout) {
    TerminalInput input;
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    while (!gone_ && !released_) {
        int waitMs = -1;
        if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno != EINTR) gone_ = true;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) handleSignals(input);
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            char buffer[16384];
            const auto n = ::read(inFd_, buffer, sizeof buffer);
            if (n > 0) {
                input.bytes.assign(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or EIO: the terminal has hung up.
                gone_ = true;
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            // Hung up with no data left: poll() would report this for ever.
            gone_ = true;
        }
        if (!input.bytes.empty() || input.repaint) return input;
        if (timeout && Clock::now() >= deadline) return input;
    }
    input.closed = true;
    return input;
}

}  // namespace quorl
