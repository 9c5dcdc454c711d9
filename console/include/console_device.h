// What the text console needs of the machine below it, and all it knows of
// it: show the cell buffer, report keys as the PC keyboard reports them,
// start a tone, tell the time, and give everything back at the end. There
// is one implementation per kind of display: a terminal (real or in
// memory) and the Windows console.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "key.h"
#include "screen_buffer.h"

namespace quorl {

struct DeviceInput {
    std::vector<Key> keys;  // in the order typed
    // No key will ever come again: the terminal hung up, the console went
    // away, or a scripted input ran out.
    bool closed = false;
};

// A wait of `d` in whole milliseconds, rounded up so that it never ends
// before `d` has passed; none for a time already past.
inline std::chrono::milliseconds ceilMilliseconds(std::chrono::steady_clock::duration d) {
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(d));
}

class ConsoleDevice {
public:
    using Clock = std::chrono::steady_clock;

    ConsoleDevice() = default;
    ConsoleDevice(const ConsoleDevice&) = delete;
    ConsoleDevice& operator=(const ConsoleDevice&) = delete;
    virtual ~ConsoleDevice() = default;

    // Stands in for the BIOS equipment byte: a display without colour.
    [[nodiscard]] virtual bool monochromeAdapter() const = 0;

    // Brings the display up to `screen`, sending only what changed since the
    // last call (everything after a resize or a resume), together with the
    // tones started since.
    virtual void show(const ScreenBuffer& screen) = 0;

    // Starts a tone now. The console times tones itself and starts the next
    // one only when this one's length has passed.
    virtual void startTone(int hertz, std::chrono::milliseconds length) = 0;

    // Waits up to `timeout` (for ever when empty, not at all when zero) for
    // keys and adds those that are complete to `input`, which the caller
    // hands in empty and keeps, so that its buffer serves every read. It may
    // return early with none: after a resize, a signal, or a key prefix
    // decided by time.
    virtual void read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& input) = 0;

    [[nodiscard]] virtual Clock::time_point now() const = 0;

    // The console is closing: what is shown from now on is the exit, and a
    // display that takes nothing is not waited for long.
    virtual void closing() {}

    // Gives the display and keyboard back as they were found.
    virtual void release() = 0;
};

}  // namespace quorl
