// The terminal as the program takes it over, the same for the viewer and
// for --check: the environment read, a terminal that cannot show a full
// screen refused, the profile decided from the environment, and the
// terminal opened on it. POSIX only.
#pragma once

#include <memory>

#include "posix_terminal.h"
#include "terminal_profile.h"

namespace quorl {

struct TakenTerminal {
    Environment environment;
    TerminalProfile profile;
    std::unique_ptr<PosixTerminal> terminal;
};

// Empty, with one line on standard error, when no terminal can be taken.
std::optional<TakenTerminal> takeTerminal();

}  // namespace quorl
