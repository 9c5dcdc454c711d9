// A terminal in memory, for tests and benchmarks: scripted input that
// arrives at given moments of a fake clock, captured output, a settable
// size. When the script runs out the input is closed, as a hang-up would.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "terminal.h"

namespace quorl {

class MemoryTerminal final : public Terminal {
public:
    // The fake clock's reading when the terminal is made.
    static constexpr Clock::time_point kStart{std::chrono::hours(1)};

    explicit MemoryTerminal(TerminalSize size = {}) : size_(size) {}

    // Input that arrives `after` the previous scripted event.
    void addInput(std::string bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // A resize that arrives `after` the previous scripted event.
    void addResize(TerminalSize size, std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // The terminal hangs up `after` the previous scripted event: every read
    // from then on reports the input closed, whatever its timeout.
    void addHangUp(std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // Reads with an unbounded wait return "closed" once the script is done;
    // until then nothing is closed.
    [[nodiscard]] bool scriptDone() const { return events_.empty(); }

    void write(std::string_view bytes) override;
    TerminalInput read(std::optional<std::chrono::milliseconds> timeout) override;
    [[nodiscard]] TerminalSize size() const override { return size_; }
    [[nodiscard]] Clock::time_point now() const override { return now_; }
    void release() override { released_ = true; }

    [[nodiscard]] const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }
    [[nodiscard]] std::size_t writes() const { return writes_; }
    [[nodiscard]] bool released() const { return released_; }
    void advance(std::chrono::milliseconds time) { now_ += time; }

private:
    struct Event {
        std::chrono::milliseconds delay;
        std::string bytes;
        bool resize = false;
        TerminalSize size;
        bool hangUp = false;
    };

    std::deque<Event> events_;
    TerminalSize size_;
    Clock::time_point now_ = kStart;
    std::string output_;
    std::size_t writes_ = 0;
    bool released_ = false;
    bool hungUp_ = false;
};

}  // namespace quorl
