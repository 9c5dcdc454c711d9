/*
 * Each read takes at most one event from the front of the queue and moves the clock by the time it
 * would have waited, without sleeping.
 */
#include "memory_terminal.h"

namespace quorl {

void MemoryTerminal::addInput(std::string bytes, std::chrono::milliseconds after) {
    events_.push_back(Event{after, std::move(bytes), false, {}});
}

void MemoryTerminal::addResize(TerminalSize size, std::chrono::milliseconds after) {
    events_.push_back(Event{after, {}, true, size});
}

void MemoryTerminal::addHangUp(std::chrono::milliseconds after) {
    Event event{after, {}, false, {}};
    event.hangUp = true;
    events_.push_back(std::move(event));
}

void MemoryTerminal::write(std::string_view bytes) {
    output_.append(bytes);
    ++writes_;
}

TerminalInput MemoryTerminal::read(std::optional<std::chrono::milliseconds> timeout) {
    TerminalInput input;
    if (hungUp_) {
        input.closed = true;
        return input;
    }
    if (events_.empty()) {
        if (timeout) {
            now_ += *timeout;
        } else {
            // Not kept in hungUp_, so events added later are still delivered.
            input.closed = true;
        }
        return input;
    }
    Event& next = events_.front();
    // An event due exactly at the timeout is delivered; with delay 50 and timeout 20, the clock
    // moves 20 and 30 remain for later reads.
    if (timeout && next.delay > *timeout) {
        now_ += *timeout;
        next.delay -= *timeout;
        return input;
    }
    now_ += next.delay;
    // Later reads return before touching the clock or any events still queued.
    if (next.hangUp) hungUp_ = input.closed = true;
    if (next.resize) {
        size_ = next.size;
        input.repaint = true;
    }
    input.bytes = std::move(next.bytes);
    events_.pop_front();
    return input;
}

}  // namespace quorl
