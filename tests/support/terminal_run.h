// The real viewer run on an in-memory terminal of a given profile: keys go
// in as the bytes a terminal sends, through the key decoder, and the frames
// come out through the presenter, every byte kept, exactly as on a real
// terminal. For the pictures in docs/, their test, the other tests and the
// benchmarks.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "headless_run.h"
#include "memory_terminal.h"
#include "screen_buffer.h"
#include "terminal_device.h"
#include "terminal_profile.h"

namespace quorl {

// The terminal and its device, made before the run that draws on them.
struct InMemoryTerminal {
    explicit InMemoryTerminal(const TerminalProfile& profile) : device(terminal, profile) {}

    MemoryTerminal terminal;
    TerminalDevice device;
};

// Not yet started: script the terminal's input first (the run ends when
// the script does, as on a hang-up) or keep the console's log.
struct TerminalRun : InMemoryTerminal, HeadlessRun {
    explicit TerminalRun(const TerminalProfile& profile = TerminalProfile{})
        : InMemoryTerminal(profile), HeadlessRun(device) {}

    // Each burst arrives `apart` after the one before (the first after the
    // start), so that each costs a frame of its own; an empty one is none.
    void addBursts(const std::vector<std::string>& bursts,
                   std::chrono::milliseconds apart = std::chrono::milliseconds(1));
};

// The screen the viewer ends on after start-up and `keys`, all typed at
// once: until Esc or, more usually, until the keys run out.
ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile = TerminalProfile{});

}  // namespace quorl
