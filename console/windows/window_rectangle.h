// The window rectangle to hand to SetConsoleScreenBufferInfoEx, the only
// call that sets a buffer's colour table. GetConsoleScreenBufferInfoEx
// reports the window inclusive of its last row and column, but the console
// host reads the rectangle given back as exclusive of them: handed back as
// read, the window loses a row (and a column where text does not wrap) on
// every call.
#pragma once

#include <windows.h>

#include <optional>

namespace quorl {

// The rectangle that leaves `inForce` (as GetConsoleScreenBufferInfoEx
// reported it) the window.
SMALL_RECT windowToHandBack(const SMALL_RECT& inForce);

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b);

struct WindowBack {
    SMALL_RECT window;
    COORD bufferSize;  // the user's buffer, widened where the window grew past it
};

// What the user's buffer gets before it is shown again on the classic path,
// or nothing when it stands as it should. A console window takes the size
// of the buffer it shows, so the user's buffer takes the size the window
// had at the end of the run: one the user chose during the run stays, and
// otherwise the window is the one found at the start (from which the
// program's own calls may have moved it). `atStart` and `now` are the
// user's buffer's window then and now, `endOfRun` the columns and rows of
// the window as the run left it.
std::optional<WindowBack> windowToGiveBack(const SMALL_RECT& atStart, const SMALL_RECT& now, COORD endOfRun,
                                           COORD bufferSize);

}  // namespace quorl
