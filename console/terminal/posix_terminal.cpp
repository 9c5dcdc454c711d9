#include "posix_terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "terminal_modes.h"

namespace quorl {
namespace {

// How long a normal exit waits for a terminal too full to take the restore
// bytes. A signal or a crash waits not at all: it must end at once.
constexpr int kReleaseWaitMs = 1000;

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

// Writes as much as the terminal takes, finishing short writes and retrying
// EINTR; a full terminal (on a non-blocking descriptor) is waited for at most
// `waitMs`. Async-signal-safe.
void sendWithin(int fd, const char* data, std::size_t length, int waitMs) noexcept {
    while (length > 0) {
        const auto n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitMs > 0) {
            pollfd writable{fd, POLLOUT, 0};
            int ready = 0;
            do {
                ready = ::poll(&writable, 1, waitMs);
            } while (ready < 0 && errno == EINTR);
            if (ready > 0) continue;  // writable, or an error the write will report
        }
        return;
    }
}

// Idempotent and async-signal-safe. The modes come first: they never wait
// for output, and a terminal that takes no output (flow stopped, a frozen
// link) must still get them. On a terminal that has hung up both calls fail
// at once with EIO.
void restoreTerminal(int waitMs) noexcept {
    if (gRestore.active == 0) return;
    gRestore.active = 0;
    const int savedErrno = errno;
    // TCSANOW: the draining forms can block for ever on a dead terminal.
    ::tcsetattr(gRestore.modesFd, TCSANOW, &gRestore.saved);
    sendWithin(gRestore.outFd, gRestore.bytes, gRestore.length, waitMs);
    errno = savedErrno;
}

void restoreAtOnce() noexcept { restoreTerminal(0); }

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           first.st_rdev == second.st_rdev;
}

// A file description of the terminal on `fd` that is the program's alone, so
// that it can be non-blocking without changing the one it shares with the
// shell: /dev/tty when it is the controlling terminal, else opened by its
// name. -1 when it cannot be opened.
int openOwnDescription(int fd) {
    constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (::tcgetsid(fd) != -1) return ::open("/dev/tty", kFlags);
    char path[PATH_MAX];
    if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
    const int own = ::open(path, kFlags);
    if (own >= 0 && !sameTerminal(own, fd)) {
        ::close(own);
        return -1;
    }
    return own;
}

}  // namespace

void PosixTerminal::restoreNow() noexcept { restoreAtOnce(); }

std::unique_ptr<PosixTerminal> PosixTerminal::open(const TerminalProfile& profile, std::string& error) {
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    bool owns = false;
    if (::isatty(inFd) != 0 && ::isatty(outFd) != 0 && sameTerminal(inFd, outFd)) {
        // A description of the program's own where one can be opened;
        // otherwise frames go to the shared one, and wait as long as the
        // terminal does.
        if (const int own = openOwnDescription(outFd); own >= 0) {
            inFd = outFd = own;
            owns = true;
        }
    } else {
        // Input or output is redirected, or they are two different
        // terminals: the controlling terminal is the user's, and a
        // redirected stream gets no control bytes.
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
    } else if (!signals_.install(restoreAtOnce, error)) {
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
    deliver(enterBytes_, false);
    return true;
}

PosixTerminal::~PosixTerminal() { release(); }

void PosixTerminal::release() {
    if (released_) return;
    released_ = true;
    // A signal that comes while the terminal is given back must still end
    // the program by itself: signals are held back until the handlers are
    // gone, one that reached the handler meanwhile is raised again, and then
    // each takes its default action.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    restoreTerminal(kReleaseWaitMs);
    const SignalSet arrived = signals_.drain();
    signals_.uninstall();
    closeOwnedFd();
    for (int signal = 1; signal < static_cast<int>(arrived.size()); ++signal) {
        if (arrived.test(static_cast<std::size_t>(signal)) && TerminalSignals::endsProcess(signal)) ::raise(signal);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void PosixTerminal::readSize() {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size_ = TerminalSize{ws.ws_row, ws.ws_col};
    }
}

void PosixTerminal::write(std::string_view bytes) {
    if (gone_ || released_) return;
    // CAN ends whatever escape sequence the dropped frame left open.
    if (frameCut_ && !deliver("\x18", true)) return;
    frameCut_ = false;
    deliver(bytes, true);
}

// Sends all of `bytes`, retrying EINTR and finishing short writes. A full
// terminal is waited for in poll() together with the signal pipe, and the
// signals are handled there: an ending one ends the program at once. With
// `dropOnRepaint`, a signal that makes a repaint due (a resize, a resume)
// drops the rest, now out of date. False when bytes were left unsent.
bool PosixTerminal::deliver(std::string_view bytes, bool dropOnRepaint) {
    bool sentSome = false;
    while (!bytes.empty() && !gone_) {
        const auto n = ::write(outFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            sentSome = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{outFd_, POLLOUT, 0}, {signals_.fd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) != 0) {
                handleSignals();
                if (dropOnRepaint && repaintDue_) {
                    frameCut_ = frameCut_ || sentSome;
                    return false;
                }
            }
            continue;  // writable, or an error the write will report
        }
        // EIO: the terminal has hung up.
        gone_ = true;
    }
    return bytes.empty();
}

void PosixTerminal::suspend() {
    // Stop as the shell expects, with the terminal given back first.
    restoreAtOnce();
    TerminalSignals::stopAsUnhandled();
    // Continued. The modes found now are the ones the shell handed back
    // (the user may have changed them meanwhile): they are the ones to
    // restore at the end. After a SIGSTOP, by contrast, the modes found may
    // be the program's own raw ones, so only this path reads them again.
    termios current{};
    if (::tcgetattr(inFd_, &current) == 0) gRestore.saved = current;
}

void PosixTerminal::handleSignals() {
    SignalSet arrived = signals_.drain();
    const auto endIfAsked = [&arrived] {
        // Asked to end from outside: give the terminal back without waiting
        // for it, then end as that signal ends a process.
        if (const int signal = TerminalSignals::endingSignal(arrived); signal != 0) {
            restoreAtOnce();
            TerminalSignals::dieAsUnhandled(signal);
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
        repaintDue_ = true;
    }
}

TerminalInput PosixTerminal::read(std::optional<std::chrono::milliseconds> timeout) {
    TerminalInput input;
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    while (!gone_ && !released_) {
        int waitMs = -1;
        if (repaintDue_) {
            // A frame was dropped for a repaint: report it without waiting.
            waitMs = 0;
        } else if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno != EINTR) gone_ = true;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) handleSignals();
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
        input.repaint = std::exchange(repaintDue_, false);
        if (!input.bytes.empty() || input.repaint) return input;
        if (timeout && Clock::now() >= deadline) return input;
    }
    input.closed = true;
    return input;
}

}  // namespace quorl
