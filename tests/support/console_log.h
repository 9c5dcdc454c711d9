// What a text console drew and sounded, kept in order for the tests: a
// console observer that records each write with its cell and colours, each
// change of colours, each clear and each beep.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_observer.h"

namespace quorl {

struct ConsoleEvent {
    enum class Kind { Write, SetColors, Clear, Beep };
    Kind kind = Kind::Write;
    int row = 0;
    int column = 0;
    std::string text;  // Write: the code page 437 bytes drawn
    int foreground = 0;
    int background = 0;
    std::optional<int> border;
    int hertz = 0;  // Beep
    int ticks = 0;
};

class ConsoleLog final : public ConsoleObserver {
public:
    void wrote(int row, int column, std::string_view text, int foreground, int background) override {
        events.push_back(
            ConsoleEvent{ConsoleEvent::Kind::Write, row, column, std::string(text), foreground, background, {}, 0, 0});
    }
    void coloursSet(int foreground, int background, std::optional<int> border) override {
        events.push_back(ConsoleEvent{ConsoleEvent::Kind::SetColors, 0, 0, {}, foreground, background, border, 0, 0});
    }
    void cleared(int foreground, int background) override {
        events.push_back(ConsoleEvent{ConsoleEvent::Kind::Clear, 1, 1, {}, foreground, background, {}, 0, 0});
    }
    void beeped(int hertz, int clockTicks) override {
        events.push_back(ConsoleEvent{ConsoleEvent::Kind::Beep, 0, 0, {}, 0, 0, {}, hertz, clockTicks});
    }

    // The cells the writes from event `first` on touched, as (row, column)
    // pairs in the order written.
    [[nodiscard]] std::vector<std::pair<int, int>> cellsWrittenFrom(std::size_t first) const {
        std::vector<std::pair<int, int>> cells;
        for (std::size_t i = first; i < events.size(); ++i) {
            if (events[i].kind != ConsoleEvent::Kind::Write) continue;
            for (std::size_t k = 0; k < events[i].text.size(); ++k) {
                cells.emplace_back(events[i].row, events[i].column + static_cast<int>(k));
            }
        }
        return cells;
    }

    [[nodiscard]] std::size_t count(ConsoleEvent::Kind kind) const {
        std::size_t n = 0;
        for (const ConsoleEvent& event : events) n += event.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<ConsoleEvent> events;
};

}  // namespace quorl
