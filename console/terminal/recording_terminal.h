// A terminal passed through, keeping a copy of every byte read from it, so
// that what a key sent can be shown beside what the decoder made of it.
#pragma once

#include <string>
#include <utility>

#include "terminal.h"

namespace quorl {

class RecordingTerminal final : public Terminal {
public:
    explicit RecordingTerminal(Terminal& terminal) : terminal_(terminal) {}

    void write(std::string_view bytes) override { terminal_.write(bytes); }
    TerminalInput read(std::optional<std::chrono::milliseconds> timeout) override {
        TerminalInput input = terminal_.read(timeout);
        read_ += input.bytes;
        return input;
    }
    [[nodiscard]] TerminalSize size() const override { return terminal_.size(); }
    [[nodiscard]] Clock::time_point now() const override { return terminal_.now(); }
    void closing() override { terminal_.closing(); }
    void owe(std::optional<OwedAnswer> answer) override { terminal_.owe(std::move(answer)); }
    void release() override { terminal_.release(); }

    // The bytes read since the last call.
    std::string takeRead() { return std::exchange(read_, std::string()); }

private:
    Terminal& terminal_;
    std::string read_;
};

}  // namespace quorl
