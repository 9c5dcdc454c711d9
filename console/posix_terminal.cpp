#include "posix_terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal_modes.h"

namespace quorl {
namespace {

// What a signal handler needs to give the terminal back: fixed before the
// terminal is taken over, used with write() and tcsetattr() only.
struct RestoreState {
    int fd = -1;
    termios saved{};
    char bytes[128] = {};
    std::size_t length = 0;
    volatile std::sig_atomic_t active = 0;
};
RestoreState gRestore;

// Idempotent and async-signal-safe.
void restoreTerminal() noexcept {
    if (gRestore.active == 0) return;
    gRestore.active = 0;
    std::size_t sent = 0;
    while (sent < gRestore.length) {
        const auto n = ::write(gRestore.fd, gRestore.bytes + sent, gRestore.length - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // TCSANOW: the draining forms can block for ever on a dead terminal.
    ::tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<PosixTerminal> PosixTerminal::open(const TerminalProfile& profile, std::string& error) {
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    bool owns = false;
    if (::isatty(inFd) == 0 || ::isatty(outFd) == 0) {
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = std::string("cannot open terminal: ") + std::strerror(errno);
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
    gRestore.fd = outFd_;
}

bool PosixTerminal::enter(std::string& error) {
    termios saved{};
    if (::tcgetattr(inFd_, &saved) != 0) {
        error = std::string("cannot read terminal modes: ") + std::strerror(errno);
        if (ownsFd_) ::close(inFd_);
        released_ = true;
        return false;
    }
    raw_ = saved;
    // Raw as cfmakeraw sets it: no echo, no line editing, no signals from
    // Ctrl+C, Ctrl+Z or Ctrl+\ (they arrive as characters), no output
    // processing. One byte at a time; the wait is poll()'s.
    ::cfmakeraw(&raw_);
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    if (!signals_.install(restoreTerminal, error)) {
        if (ownsFd_) ::close(inFd_);
        released_ = true;
        return false;
    }
    gRestore.saved = saved;
    if (::tcsetattr(inFd_, TCSANOW, &raw_) != 0) {
        error = std::string("cannot set raw mode: ") + std::strerror(errno);
        signals_.uninstall();
        if (ownsFd_) ::close(inFd_);
        released_ = true;
        return false;
    }
    gRestore.active = 1;
    writeAll(outFd_, enterBytes_);
    readSize();
    return true;
}

PosixTerminal::~PosixTerminal() { release(); }

void PosixTerminal::release() {
    if (released_) return;
    released_ = true;
    restoreTerminal();
    signals_.uninstall();
    if (ownsFd_) ::close(inFd_);
}

void PosixTerminal::readSize() {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size_ = TerminalSize{ws.ws_row, ws.ws_col};
    }
}

void PosixTerminal::write(std::string_view bytes) {
    if (gone_ || released_) return;
    if (!writeAll(outFd_, bytes)) gone_ = true;
}

void PosixTerminal::handleSignal(int signal, TerminalInput& input) {
    switch (signal) {
    case SIGWINCH:
        readSize();
        input.repaint = true;
        break;
    case SIGTSTP: {
        // Stop as the shell expects, with the terminal given back first.
        restoreTerminal();
        ::signal(SIGTSTP, SIG_DFL);
        ::raise(SIGTSTP);
        // Resumed: the user may have changed the modes while stopped.
        signals_.reinstall(SIGTSTP);
        ::tcgetattr(inFd_, &gRestore.saved);
        [[fallthrough]];
    }
    case SIGCONT:
        if (gRestore.active == 0 || signal == SIGCONT) {
            // Whoever had the terminal meanwhile may have changed its modes
            // and screen: take it over again and repaint everything.
            ::tcsetattr(inFd_, TCSANOW, &raw_);
            gRestore.active = 1;
            writeAll(outFd_, enterBytes_);
        }
        readSize();
        input.repaint = true;
        break;
    default:
        // SIGTERM, SIGINT, SIGHUP, SIGQUIT from outside: give the terminal
        // back, then end as that signal ends a process.
        restoreTerminal();
        ::signal(signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
}

TerminalInput PosixTerminal::read(std::optional<std::chrono::milliseconds> timeout) {
    TerminalInput input;
    if (gone_ || released_) {
        input.closed = true;
        return input;
    }
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    for (;;) {
        int waitMs = -1;
        if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            gone_ = true;
            input.closed = true;
            return input;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            for (const int signal : signals_.drain()) handleSignal(signal, input);
        }
        if ((fds[0].revents & POLLIN) != 0) {
            char buffer[16384];
            const auto n = ::read(inFd_, buffer, sizeof buffer);
            if (n > 0) {
                input.bytes.assign(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or EIO: the terminal has hung up.
                gone_ = true;
                input.closed = true;
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            gone_ = true;
            input.closed = true;
        }
        if (ready > 0 || input.repaint || !input.bytes.empty() || input.closed) return input;
        if (timeout) return input;
    }
}

}  // namespace quorl
