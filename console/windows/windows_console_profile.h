// What the presenter may send to the Windows consoles that take
// virtual-terminal output: the console host of Windows 10 and 11 and the
// pseudo-console that Windows Terminal and the terminals of code editors
// run programs in. Only what the parsers of both implement: cursor moves,
// SGR with 24-bit colour (the exact VGA colours), ED, EL and ECH, which fill
// in the current background, but no REP, which the Windows 10 host does not
// know. Free of any platform, so that it is tested everywhere.
#pragma once

#include "terminal_profile.h"

namespace quorl {

// `monochrome`: every cell in the console's own colours (NO_COLOR).
// `glyphs`: the PC's glyphs, or their ASCII stand-ins where the console
// would draw them two cells wide.
TerminalProfile windowsConsoleProfile(bool monochrome, bool glyphs);

}  // namespace quorl
