/*
 * Turns signals into bytes on a pipe, so that ordinary code can act on them outside the handler.
 * install() opens the pipe and takes signals still at their default action; forward() then writes
 * each signal's number and drain() reads the numbers back. Crash signals bypass the pipe: fatal()
 * runs the restore hook and raises the signal again. The handlers find pipe and hook through
 * file-level globals, which serve one installed object at a time.
 */
#include "terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorl {
namespace {

constexpr int kForwardedSignals[] = {SIGWINCH, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile std::sig_atomic_t gPipeWrite = -1;
void (*gRestoreHook)() noexcept = nullptr;

void forward(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (gPipeWrite >= 0) {
        // Non-blocking: a full pipe already holds enough wake-ups.
        [[maybe_unused]] const auto written = ::write(gPipeWrite, &byte, 1);
    }
    errno = savedErrno;
}

void fatal(int signal) {
    if (gRestoreHook != nullptr) gRestoreHook();
    // SA_RESETHAND has put the default action back; the signal, raised
    // again or re-triggered on return, now ends the process.
    std::raise(signal);
}

// A stack overflow leaves fatal() no room on the normal stack; SA_ONSTACK runs it here.
alignas(16) char gAlternateStack[64 * 1024];

bool isFatal(int signal) {
    for (const int s : kFatalSignals) {
        if (s == signal) return true;
    }
    return false;
}

bool installOne(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return false;
    // A signal already ignored or handled keeps its action and stays out of installed_, so
    // uninstall() leaves it alone too.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) return false;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (isFatal(signal)) {
        action.sa_handler = fatal;
        // Without SA_NODEFER the signal would stay blocked while fatal() runs, and its raise()
        // would stay pending.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    } else {
        action.sa_handler = forward;
        action.sa_flags = SA_RESTART;
    }
    return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

bool TerminalSignals::install(void (*restoreHook)() noexcept, std::string& error) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create signal pipe: ") + std::strerror(errno);
        return false;
    }
    // Set before any handler goes in: forward() drops a signal while this is -1.
    gPipeWrite = pipe_[1];
    gRestoreHook = restoreHook;

    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&stack, nullptr);

    for (const int signal : kForwardedSignals) {
        if (installOne(signal)) installed_.push_back(signal);
    }
    for (const int signal : kFatalSignals) {
        if (installOne(signal)) installed_.push_back(signal);
    }
    return true;
}

// Unlike installOne(), replaces whatever action is current, and leaves installed_ as it was.
void TerminalSignals::reinstall(int signal) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = forward;
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void TerminalSignals::uninstall() {
    // Handlers go first, so that none writes to a descriptor closed below.
    for (const int signal : installed_) ::signal(signal, SIG_DFL);
    installed_.clear();
    gPipeWrite = -1;
    gRestoreHook = nullptr;
    for (int& fd : pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// Keeps arrival order and repeats. With 70 bytes waiting, reads return 64, then 6, then fail on
// the empty non-blocking pipe, which ends the loop.
std::vector<int> TerminalSignals::drain() {
    std::vector<int> signals;
    unsigned char buffer[64];
    for (;;) {
        const auto n = ::read(pipe_[0], buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) signals.push_back(buffer[i]);
    }
    return signals;
}

}  // namespace quorl
