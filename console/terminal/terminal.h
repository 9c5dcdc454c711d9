// The one narrow seam between the console and a real (or simulated)
// terminal: write bytes, read what is available within a timeout, report the
// size and the time. Everything above it — the cell buffer, the presenter,
// the key decoder — is shared by every implementation.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorl {

struct TerminalSize {
    int rows = 25;
    int columns = 80;
    bool operator==(const TerminalSize&) const = default;
};

struct TerminalInput {
    std::string bytes;
    // No input will ever come again: the terminal hung up, or a scripted
    // input ran out.
    bool closed = false;
    // What the terminal shows can no longer be trusted (a resize, a resume
    // after a stop): everything must be presented again.
    bool repaint = false;
};

class Terminal {
public:
    using Clock = std::chrono::steady_clock;

    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    virtual ~Terminal() = default;

    // Sends the bytes in full, or gives up silently once the terminal is gone.
    virtual void write(std::string_view bytes) = 0;

    // Waits up to `timeout` (for ever when empty, not at all when zero) for
    // input and returns what is available then.
    virtual TerminalInput read(std::optional<std::chrono::milliseconds> timeout) = 0;

    [[nodiscard]] virtual TerminalSize size() const = 0;
    [[nodiscard]] virtual Clock::time_point now() const = 0;

    // The program is ending: what is written from now on is its exit, and a
    // terminal that takes nothing is waited for only a short while.
    virtual void closing() {}

    // A question asked of the terminal whose answer has not come yet. A way
    // out or a stop that does not pass through the key loop (a signal)
    // first reads, until `until` at most, what the terminal sends and hands
    // it to `take`, which says when the answer is in: the answer never
    // reaches the shell.
    struct OwedAnswer {
        Clock::time_point until;
        std::function<bool(std::string_view)> take;
    };
    virtual void owe(std::optional<OwedAnswer> answer) { (void)answer; }

    // Gives the terminal back as it was found: modes, cursor, screen.
    virtual void release() = 0;
};

}  // namespace quorl
