#include "posix_terminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "terminal_modes.h"
#include "terminal_restore.h"
#include "terminal_wait.h"

namespace quorl {
namespace {

// Fewer bytes than this in one read are a key or two that a person typed;
// the pieces a paste arrives in are larger.
constexpr ssize_t kFewKeysBytes = 64;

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
    // Refused before anything of the terminal is taken: no key and no
    // signal would ever reach the program.
    if (!waitCanWatch(inFd)) {
        error = unwatchableDescriptor(inFd);
        if (owns) ::close(inFd);
        return nullptr;
    }
    std::unique_ptr<PosixTerminal> terminal(new PosixTerminal(inFd, outFd, owns, profile));
    if (!terminal->enter(error)) return nullptr;
    return terminal;
}

std::string PosixTerminal::deviceName() {
    for (const int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
        char path[PATH_MAX];
        if (::isatty(fd) != 0 && ::ttyname_r(fd, path, sizeof path) == 0) return path;
    }
    return "";
}

PosixTerminal::PosixTerminal(int inFd, int outFd, bool ownsFd, const TerminalProfile& profile)
    : inFd_(inFd),
      outFd_(outFd),
      ownsFd_(ownsFd),
      waitBeforeWrite_((::fcntl(outFd, F_GETFL) & O_NONBLOCK) == 0),
      enterBytes_(enterSequence(profile)) {
    prepareRestore(inFd_, outFd_, restoreSequence(profile), backgroundRestoreSequence(profile));
}

void PosixTerminal::closeOwnedFd() {
    if (ownsFd_) ::close(inFd_);
    ownsFd_ = false;
}

bool PosixTerminal::enter(std::string& error) {
    if (!saveTerminalModes()) {
        error = failure("cannot read terminal modes");
    } else if (!signals_.install([]() noexcept { restoreTerminal(kRestoreAtOnce); }, error)) {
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
    // processing. One byte at a time; the wait is waitForDescriptors()'.
    termios raw = savedTerminalModes();
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    while (::tcsetattr(inFd_, TCSANOW, &raw) != 0) {
        if (errno != EINTR) return false;
        // A job in the background stops here (SIGTTOU, whose handler makes
        // the call return so that the stop is the loop's), as job control
        // wants. A signal sent while it is stopped interrupts the call once
        // the job is continued: one that asks the program to end ends it now,
        // with nothing to give back since nothing was taken; after any other
        // the program asks again, and is stopped again while in the
        // background.
        const SignalSet arrived = signals_.drain();
        if (const int signal = TerminalSignals::endingSignal(arrived); signal != 0) {
            TerminalSignals::dieAsUnhandled(signal);
        }
        if (arrived.test(SIGTSTP)) {
            TerminalSignals::stopAsUnhandled(SIGTSTP);
        } else if (arrived.test(SIGTTOU)) {
            TerminalSignals::stopAsUnhandled(SIGTTOU);
        }
    }
    armRestore();
    // A terminal that takes nothing now gets them before the next frame.
    enterOwed_ = !deliver(enterBytes_, false);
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
    sigfillset(&all);  // a macro on some hosts (macOS): no ::
    ::sigprocmask(SIG_BLOCK, &all, &before);
    // A terminal that took nothing for the exit's whole wait is not waited
    // for again.
    restoreTerminal(stalled_ ? kRestoreAtOnce : kRestoreWaitMs);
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
    if (gone_ || released_ || stalled_) return;
    // A frame is owed already, painting everything once the terminal takes
    // bytes again; waiting for room now would only keep keys unread.
    if (frameDropped_ && !closing_) return;
    // CAN ends whatever escape sequence the dropped frame left open.
    if (frameCut_ && !deliver("\x18", true)) return;
    frameCut_ = false;
    if (enterOwed_ && !closing_) {
        enterOwed_ = !deliver(enterBytes_, false);
        if (enterOwed_) return;
    }
    deliver(bytes, true);
}

void PosixTerminal::closing() { closing_ = true; }

PosixTerminal::Room PosixTerminal::waitForRoom(int waitMs) {
    WaitTarget targets[2] = {{outFd_, WaitTarget::For::Writing}, {signals_.fd(), WaitTarget::For::Reading}};
    const int ready = waitForDescriptors(targets, waitMs);
    if (ready == 0) return Room::TimedOut;
    // EINTR: a handler ran, and its byte is in the pipe.
    if (targets[1].ready || (ready < 0 && errno == EINTR)) return Room::Signal;
    return Room::Writable;  // or an error the write will report
}

// Sends all of `bytes`, retrying EINTR and finishing short writes. A full
// terminal is waited for together with the signal pipe, and the
// signals are handled there: an ending one ends the program at once. With
// `dropOnRepaint` (a frame), a signal that makes a repaint due (a resize, a
// resume) drops the rest, now out of date. A terminal that takes nothing
// for kFrameWaitMs has the rest dropped too, so that no output keeps the
// keys unread; while the program is closing it is waited for as long as
// the restore would wait, and then given up. False when bytes were left
// unsent.
bool PosixTerminal::deliver(std::string_view bytes, bool dropOnRepaint) {
    bool sentSome = false;
    // True when the signals that came make the rest of the bytes stale.
    const auto handleCuts = [&] {
        handleSignals();
        if (!dropOnRepaint || !repaintDue_) return false;
        frameCut_ = frameCut_ || sentSome;
        return true;
    };
    const int waitMs = closing_ ? kRestoreWaitMs : kFrameWaitMs;
    // The terminal took nothing for the whole wait: the rest is given up.
    const auto giveUp = [&] {
        if (closing_) {
            stalled_ = true;
        } else {
            frameCut_ = frameCut_ || sentSome;
            frameDropped_ = true;
        }
    };
    while (!bytes.empty() && !gone_ && !stalled_) {
        // A blocking description (shared with the shell when the program
        // has none of its own) is written only once it has room, so that a
        // terminal that takes nothing keeps the program in the wait, where a
        // signal reaches it, and not in write().
        if (waitBeforeWrite_) {
            const Room room = waitForRoom(waitMs);
            if (room == Room::TimedOut) {
                giveUp();
                return false;
            }
            if (room == Room::Signal && handleCuts()) return false;
            if (room != Room::Writable) continue;
        }
        const auto n = ::write(outFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            sentSome = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            // A signal came while the write waited (the handlers do not
            // restart it): see to it before writing on.
            if (handleCuts()) return false;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Room room = waitForRoom(waitMs);
            if (room == Room::TimedOut) {
                giveUp();
                return false;
            }
            if (room == Room::Signal && handleCuts()) return false;
            continue;
        }
        // EIO: the terminal has hung up.
        gone_ = true;
    }
    return bytes.empty();
}

void PosixTerminal::suspend(int signal) {
    // Stop as the shell expects, with the terminal given back first and
    // the answer it owes read, so that the shell does not get it.
    readOwedAnswer();
    restoreTerminal(kRestoreAtOnce);
    TerminalSignals::stopAsUnhandled(signal);
    // Continued. The modes found now are the ones the shell handed back
    // (the user may have changed them meanwhile): they are the ones to
    // restore at the end. After a SIGSTOP, by contrast, the modes found may
    // be the program's own raw ones, so only this path reads them again.
    saveTerminalModes();
}

// Reads what the terminal sends until the answer it owes is in or its time
// is up; only while the program is in the terminal's foreground, since a
// read from the background would stop it.
void PosixTerminal::readOwedAnswer() {
    if (!owed_) return;
    const OwedAnswer owed = std::move(*owed_);
    owed_.reset();
    if (!inTerminalForeground()) return;
    while (!gone_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(owed.until - Clock::now());
        if (left.count() <= 0) return;
        WaitTarget input[1] = {{inFd_, WaitTarget::For::Reading}};
        const int ready = waitForDescriptors(input, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !input[0].ready) return;
        char buffer[256];
        const auto n = ::read(inFd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        if (owed.take(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
    }
}

void PosixTerminal::handleSignals() {
    SignalSet arrived = signals_.drain();
    const auto endIfAsked = [this, &arrived] {
        // Asked to end from outside: give the terminal back without waiting
        // for it, then end as that signal ends a process.
        if (const int signal = TerminalSignals::endingSignal(arrived); signal != 0) {
            readOwedAnswer();
            restoreTerminal(kRestoreAtOnce);
            TerminalSignals::dieAsUnhandled(signal);
        }
    };
    endIfAsked();
    // SIGTTOU from outside stops the program as SIGTSTP does, and so does
    // the one the kernel sends for output from the background (TOSTOP),
    // where the restore touches no mode.
    if (const int stop = arrived.test(SIGTSTP) ? SIGTSTP : arrived.test(SIGTTOU) ? SIGTTOU : 0; stop != 0) {
        suspend(stop);
        // The SIGCONT that woke the program, and whatever came while it
        // was stopped.
        arrived |= signals_.drain();
        endIfAsked();
        arrived.set(SIGCONT);
    }
    if (arrived.test(SIGTTIN) && !inTerminalForeground()) {
        // A read of the terminal from the background, which returned EINTR
        // rather than stopping the program inside it: a signal that came
        // just before (SIGTERM from `kill %1`) has been seen above. Now the
        // program stops as such a read stops a process, touching nothing of
        // a terminal that is not its own but for the bytes that give the
        // mouse, the cursor and the user's screen back.
        restoreTerminal(kRestoreAtOnce);
        TerminalSignals::stopAsUnhandled(SIGTTIN);
        arrived |= signals_.drain();
        endIfAsked();
        arrived.set(SIGCONT);
    }
    if (arrived.test(SIGCONT)) {
        // Continued in the background after a stop from outside (SIGSTOP,
        // then `bg` or SIGCONT): the shell has the terminal, with the
        // program's mouse reports and screen still on it. They go back now,
        // and the program then stops for the terminal until it is in the
        // foreground again.
        if (!inTerminalForeground()) restoreTerminal(kRestoreAtOnce);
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
    // A look for more input right after a read that took a key or two: what
    // the user types next cannot be there yet, so the look is not made, and
    // a key typed even so is read by the wait that follows the frame. A read
    // of more (a paste, typeahead) is looked past as ever, so that all of it
    // is handled before the screen is drawn.
    if (timeout && timeout->count() == 0 && std::exchange(inputDrained_, false) && !repaintDue_) return input;
    inputDrained_ = false;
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
        // After a dropped frame, the terminal taking bytes again is news too.
        WaitTarget targets[3] = {{inFd_, WaitTarget::For::Reading},
                                 {signals_.fd(), WaitTarget::For::Reading},
                                 {frameDropped_ ? outFd_ : -1, WaitTarget::For::Writing}};
        const int ready = waitForDescriptors(targets, waitMs);
        if (ready < 0 && errno != EINTR) gone_ = true;
        if (targets[1].ready) handleSignals();
        if (targets[2].ready) {
            frameDropped_ = false;
            repaintDue_ = true;
        }
        // Ready with data, or hung up: then the read says so (end of file
        // or EIO).
        if (targets[0].ready) {
            char buffer[16384];
            const auto n = ::read(inFd_, buffer, sizeof buffer);
            if (n > 0) {
                input.bytes.assign(buffer, static_cast<std::size_t>(n));
                inputDrained_ = n < kFewKeysBytes;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or EIO: the terminal has hung up.
                gone_ = true;
            }
        }
        input.repaint = std::exchange(repaintDue_, false);
        if (!input.bytes.empty() || input.repaint) return input;
        if (timeout && Clock::now() >= deadline) return input;
    }
    input.closed = true;
    return input;
}

}  // namespace quorl
