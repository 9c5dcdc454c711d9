// What the presenter may send to the Windows consoles that take
// virtual-terminal output: the console host of Windows 10 and 11 and the
// pseudo-console that Windows Terminal and the terminals of code editors
// run programs in. Only what the parsers of both implement: cursor moves,
// SGR with 24-bit colour (the exact VGA colours), ED, EL and ECH, which fill
// in the current background. REP is left out though the console host has
// parsed it since 2019: the Windows 10 releases before that do not, no test
// here can see it drawn (wine's console draws no virtual-terminal output
// right), and it saves little, since the presenter repeats only an ASCII
// character and this screen's long runs are box glyphs, which it cannot
// repeat, and blanks, which ECH and EL cover (bench/frame_bytes, rows
// "windows" and "windows+REP": 6 bytes of 1,576 at start-up, none in a
// session of 1,000 keys). Free of any platform, so that it is tested
// everywhere.
#pragma once

#include "terminal_profile.h"

namespace quorl {

// `monochrome`: every cell in the console's own colours (NO_COLOR).
// `glyphs`: the PC's glyphs, or their ASCII stand-ins where the console
// would draw them two cells wide.
TerminalProfile windowsConsoleProfile(bool monochrome, bool glyphs);

}  // namespace quorl
