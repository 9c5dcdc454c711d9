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
void (*volatile gRestoreHook)() noexcept = nullptr;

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
    if (auto hook = gRestoreHook) hook();
    // SA_RESETHAND has put the default action back; the signal, raised
    // again or re-triggered on return, now ends the process.
    ::raise(signal);
}

// A crash from a stack overflow leaves no stack to run the handler on.
alignas(16) char gAlternateStack[64 * 1024];

void useAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&stack, nullptr);
}

bool setAction(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    return ::sigaction(signal, &action, nullptr) == 0;
}

void unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool atDefault(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

}  // namespace

bool TerminalSignals::install(void (*restoreHook)() noexcept, std::string& error) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create signal pipe: ") + std::strerror(errno);
        return false;
    }
    gPipeWrite = pipe_[1];
    gRestoreHook = restoreHook;
    useAlternateStack();

    for (const int signal : kForwardedSignals) {
        if (atDefault(signal) && setAction(signal, forward, SA_RESTART)) installed_.push_back(signal);
    }
    for (const int signal : kFatalSignals) {
        // SA_NODEFER: the handler's own raise() must reach the default action.
        if (atDefault(signal) && setAction(signal, fatal, SA_ONSTACK | SA_RESETHAND | SA_NODEFER)) {
            installed_.push_back(signal);
        }
    }
    return true;
}

void TerminalSignals::uninstall() {
    for (const int signal : installed_) setAction(signal, SIG_DFL, 0);
    installed_.clear();
    gPipeWrite = -1;
    gRestoreHook = nullptr;
    for (int& fd : pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

SignalSet TerminalSignals::drain() {
    SignalSet signals;
    unsigned char buffer[64];
    for (;;) {
        const auto n = ::read(pipe_[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] < signals.size()) signals.set(buffer[i]);
        }
    }
    return signals;
}

void TerminalSignals::stopAsUnhandled() {
    setAction(SIGTSTP, SIG_DFL, 0);
    unblock(SIGTSTP);
    // The process stops inside raise() and carries on here once continued.
    // In an orphaned process group the kernel discards the stop, as it
    // should: no shell is left that could continue the process.
    ::raise(SIGTSTP);
    setAction(SIGTSTP, forward, SA_RESTART);
}

void TerminalSignals::dieAsUnhandled(int signal) {
    setAction(signal, SIG_DFL, 0);
    unblock(signal);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace quorl
