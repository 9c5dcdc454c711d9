// The screen the real viewer ends on after start-up and a run of keys, on an
// in-memory terminal: for the pictures in docs/, their test and the
// benchmarks. KEYS are the bytes a terminal would send.
#pragma once

#include <string>

#include "screen_buffer.h"
#include "terminal_profile.h"

namespace quorl {

// Runs until Esc is typed or, more usually, until the keys run out.
ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile = TerminalProfile{});

}  // namespace quorl
