#include "terminal_signals.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "signal_pipe.h"
#include "terminal_wait.h"

namespace quorl {
namespace {

// Signals the loop handles without ending: a resize, a stop, a resume.
constexpr int kControlSignals[] = {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// Signals whose default action ends the process and that come from
// outside: the loop gives the terminal back, then dies of the same signal.
// The real-time signals, where the host has them, join them at run time.
// SIGIO ends a process only on Linux: macOS and the BSDs discard it, as
// every host discards SIGURG, so neither is caught there. NetBSD ignores
// SIGPWR by default. FreeBSD's SIGTHR and SIGLIBRT (its thread and
// real-time libraries' own) end a process by default; where the thread
// library keeps SIGTHR to itself the handler is refused, and the signal
// ends the program as the C library's own signals do on Linux.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGINT,  SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#if defined(__linux__) && defined(SIGIO)
    SIGIO,
#endif
#if defined(SIGPWR) && !defined(__NetBSD__)
    SIGPWR,
#endif
#ifdef SIGTHR
    SIGTHR,
#endif
#ifdef SIGLIBRT
    SIGLIBRT,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Signals that may be the program's own doing, raised by the instruction
// that failed: returning from the handler would run into it again. SIGEMT
// (the BSDs, macOS) dumps core as they do.
constexpr int kFatalSignals[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The real-time signals, 0 to -1 where the host has none (macOS, OpenBSD).
// On Linux the C library keeps a few for itself, so the range is known only
// at run time.
#if defined(SIGRTMIN) && defined(SIGRTMAX)
int firstRealTimeSignal() { return SIGRTMIN; }
int lastRealTimeSignal() { return SIGRTMAX; }
#else
int firstRealTimeSignal() { return 0; }
int lastRealTimeSignal() { return -1; }
#endif

// No SA_RESTART: a write that waits on a terminal taking nothing, or a
// tcsetattr that waits for a stopped background job to be let in, returns
// EINTR so that the loop can act on the signal; a restarted call would wait
// on where the signal left it.
constexpr int kForwardFlags = 0;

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

// Sets `handler` for a signal at its default action, in one call: the action
// it had is put back when it was any other (ignored, say). The caller holds
// every signal back meanwhile, so that none meets the handler it was not
// meant for; one ignored and pending is dropped as the old action returns.
bool takeIfAtDefault(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    struct sigaction previous {};
    if (::sigaction(signal, &action, &previous) != 0) return false;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL) return true;
    ::sigaction(signal, &previous, nullptr);
    return false;
}

bool isControlSignal(int signal) {
    for (const int control : kControlSignals) {
        if (signal == control) return true;
    }
    return false;
}

}  // namespace

bool TerminalSignals::install(void (*restoreHook)() noexcept, std::string& error) {
    if (!openSignalPipe(pipe_)) {
        error = std::string("cannot create signal pipe: ") + std::strerror(errno);
        return false;
    }
    if (!waitCanWatch(pipe_[0])) {
        error = unwatchableDescriptor(pipe_[0]);
        uninstall();
        return false;
    }
    gPipeWrite = pipe_[1];
    gRestoreHook = restoreHook;
    useAlternateStack();

    std::vector<int> forwarded(std::begin(kControlSignals), std::end(kControlSignals));
    forwarded.insert(forwarded.end(), std::begin(kEndingSignals), std::end(kEndingSignals));
    for (int signal = firstRealTimeSignal(); signal <= lastRealTimeSignal(); ++signal) forwarded.push_back(signal);
    sigset_t all;
    sigset_t before;
    sigfillset(&all);  // a macro on some hosts (macOS): no ::
    ::sigprocmask(SIG_BLOCK, &all, &before);
    for (const int signal : forwarded) {
        if (takeIfAtDefault(signal, forward, kForwardFlags)) installed_.push_back(signal);
    }
    for (const int signal : kFatalSignals) {
        // SA_NODEFER: the handler's own raise() must reach the default action.
        if (takeIfAtDefault(signal, fatal, SA_ONSTACK | SA_RESETHAND | SA_NODEFER)) installed_.push_back(signal);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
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

bool TerminalSignals::endsProcess(int signal) {
    if (signal >= firstRealTimeSignal() && signal <= lastRealTimeSignal()) return true;
    for (const int ending : kEndingSignals) {
        if (ending == signal) return true;
    }
    return false;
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

int TerminalSignals::endingSignal(const SignalSet& arrived) {
    for (int signal = 1; signal < static_cast<int>(arrived.size()); ++signal) {
        if (arrived.test(static_cast<std::size_t>(signal)) && !isControlSignal(signal)) return signal;
    }
    return 0;
}

void TerminalSignals::stopAsUnhandled(int signal) {
    setAction(signal, SIG_DFL, 0);
    unblock(signal);
    // The process stops inside raise() and carries on here once continued.
    // In an orphaned process group the kernel discards the stop, as it
    // should: no shell is left that could continue the process.
    ::raise(signal);
    setAction(signal, forward, kForwardFlags);
}

void TerminalSignals::dieAsUnhandled(int signal) {
    setAction(signal, SIG_DFL, 0);
    unblock(signal);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace quorl
