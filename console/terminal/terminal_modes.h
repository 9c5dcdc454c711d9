// The control sequences that take a terminal over and give it back. The
// restore string is fixed for a run so it can be sent from a signal handler.
#pragma once

#include <string>

#include "terminal_profile.h"

namespace quorl {

// Alternate screen (not on the Linux console, which has none), cursor
// hidden, autowrap off, and any mouse reporting a crashed program left on
// turned off; ASCII in G0 and shifted in, replace mode, origin mode off
// and full-screen scroll margins; then clicks reported, and alternate
// scroll (the wheel as arrow keys) turned off, where the profile says so.
// The keypad is left in its mode: the decoder reads both.
std::string enterSequence(const TerminalProfile& profile);

// Begins with CAN, which aborts an escape sequence cut off half-way, and
// (where the terminal knows it) the end of synchronized output; gives the
// mouse and the wheel back; clears the screen before leaving the alternate
// screen where that may not give the user's screen back.
std::string restoreSequence(const TerminalProfile& profile);

// What the restore sends when the terminal is another process group's by
// then (the program was stopped from outside and the shell took the
// terminal): the same, but nothing is cleared, so that what the shell has
// printed since stays.
std::string backgroundRestoreSequence(const TerminalProfile& profile);

}  // namespace quorl
