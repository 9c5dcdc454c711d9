// Signals, delivered as bytes on a self-pipe so that the key loop, not a
// handler, does the work. Fatal signals (a crash, an abort) cannot wait for
// the loop: their handler runs the restore hook on an alternate stack and
// lets the signal end the process.
#pragma once

#include <string>
#include <vector>

namespace quorl {

class TerminalSignals {
public:
    TerminalSignals() = default;
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;
    ~TerminalSignals() { uninstall(); }

    // Handlers go only on signals still at their default, so that a signal
    // ignored on purpose (nohup) stays ignored.
    bool install(void (*restoreHook)() noexcept, std::string& error);
    void uninstall();

    [[nodiscard]] int fd() const { return pipe_[0]; }

    // The signals that arrived since the last call, oldest first.
    std::vector<int> drain();

    // Puts the signal's handler back after it was reset to the default to
    // stop or end the process.
    void reinstall(int signal);

private:
    int pipe_[2] = {-1, -1};
    std::vector<int> installed_;
};

}  // namespace quorl
