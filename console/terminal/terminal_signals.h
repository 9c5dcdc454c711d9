// Signals, delivered as bytes on a self-pipe so that the key loop, not a
// handler, does the work. Signals that may come from the program's own
// instructions (a crash, an abort, a breakpoint, a forbidden system call)
// cannot wait for the loop: their handler runs the restore hook on an
// alternate stack and lets the signal end the process.
#pragma once

#include <bitset>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace quorl {

// One more than the host's largest signal number. NSIG is that on Linux,
// macOS and OpenBSD, but on FreeBSD it counts only the old signals (32),
// below the real-time ones (65 to 126).
#if defined(_SIG_MAXSIG)
inline constexpr std::size_t kSignalSetSize = _SIG_MAXSIG + 1;
#else
inline constexpr std::size_t kSignalSetSize = NSIG;
#endif

// The signals that arrived, each once however often it came: a burst of
// resizes is one resize. Indexed by signal number, real-time ones included.
using SignalSet = std::bitset<kSignalSetSize>;

class TerminalSignals {
public:
    TerminalSignals() = default;
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;
    ~TerminalSignals() { uninstall(); }

    // Handlers go on every signal whose default action ends the process, and
    // on SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU and SIGCONT; only on those still
    // at their default, so that a signal ignored on purpose (nohup) stays ignored. The
    // hook must be async-signal-safe: it runs inside the crash signals'
    // handler.
    bool install(void (*restoreHook)() noexcept, std::string& error);
    void uninstall();

    [[nodiscard]] int fd() const { return pipe_[0]; }

    // The signals that arrived since the last call.
    SignalSet drain();

    // Whether the signal is one of those whose default action ends the
    // process and that the loop passes on (not a crash signal).
    static bool endsProcess(int signal);

    // The lowest-numbered signal of `arrived` that asks the process to end,
    // or 0 when none does.
    [[nodiscard]] static int endingSignal(const SignalSet& arrived);

    // Stops the process as `signal` (SIGTSTP, SIGTTIN, SIGTTOU) does when nobody
    // handles it; returns once the process is continued, with the handler
    // back in place.
    static void stopAsUnhandled(int signal);

    // Ends the process as `signal` does when nobody handles it.
    [[noreturn]] static void dieAsUnhandled(int signal);

private:
    int pipe_[2] = {-1, -1};
    std::vector<int> installed_;
};

}  // namespace quorl
