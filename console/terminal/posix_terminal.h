// The real terminal: the controlling terminal in raw mode on the alternate
// screen, read after a wait (terminal_wait.h) so that waiting costs nothing,
// and given back on every way out — a normal exit, a signal, a crash, a
// hang-up. Output waits for a full terminal beside the signals, so that a
// signal is handled even while the terminal takes nothing. What a signal handler may
// run, the restore, is in terminal_restore.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal.h"
#include "terminal_profile.h"
#include "terminal_signals.h"

namespace quorl {

class PosixTerminal final : public Terminal {
public:
    // Takes the terminal over; on failure says why in `error` and leaves the
    // terminal untouched.
    static std::unique_ptr<PosixTerminal> open(const TerminalProfile& profile, std::string& error);

    // The path of the terminal the program would draw on (standard output's,
    // else standard input's or standard error's), for the profile; "" when
    // none of them is a terminal.
    static std::string deviceName();
    ~PosixTerminal() override;

    void write(std::string_view bytes) override;
    TerminalInput read(std::optional<std::chrono::milliseconds> timeout) override;
    [[nodiscard]] TerminalSize size() const override { return size_; }
    [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
    void release() override;
    void closing() override;
    void owe(std::optional<OwedAnswer> answer) override { owed_ = std::move(answer); }

    // The descriptor the terminal is read and written through, and whether
    // its file description is the program's own (not the shell's), for
    // --check's report.
    [[nodiscard]] int descriptor() const { return outFd_; }
    [[nodiscard]] bool ownDescription() const { return ownsFd_; }

    // How long a frame (or the entry sequence) waits for a terminal that
    // takes nothing before the rest of it is dropped; the next frame paints
    // what it missed.
    static constexpr int kFrameWaitMs = 250;

private:
    PosixTerminal(int inFd, int outFd, bool ownsFd, const TerminalProfile& profile);
    bool enter(std::string& error);
    bool takeOver();
    bool deliver(std::string_view bytes, bool dropOnRepaint);
    enum class Room { Writable, Signal, TimedOut };
    Room waitForRoom(int waitMs);
    void readOwedAnswer();
    void handleSignals();
    void suspend(int signal);
    void readSize();
    void closeOwnedFd();

    int inFd_;
    int outFd_;
    bool ownsFd_;
    // The description blocks: it is the shell's, and may not be changed.
    bool waitBeforeWrite_;
    std::string enterBytes_;
    TerminalSize size_{};
    TerminalSignals signals_;
    bool gone_ = false;
    bool released_ = false;
    // A signal made everything on the screen uncertain; the next read says so.
    bool repaintDue_ = false;
    // A frame was dropped part-way, perhaps inside an escape sequence.
    bool frameCut_ = false;
    // The program is ending: a terminal that takes nothing is not waited for long.
    bool closing_ = false;
    // It took nothing for that long: nothing more is sent but the restore,
    // and that without waiting again.
    bool stalled_ = false;
    // The last read took a key or two and left the input empty.
    bool inputDrained_ = false;
    // A frame was dropped because the terminal took nothing: once it takes
    // bytes again, the next read asks for everything to be painted.
    bool frameDropped_ = false;
    // The entry sequence found no room in time: it goes before the next frame.
    bool enterOwed_ = false;
    std::optional<OwedAnswer> owed_;
};

}  // namespace quorl
