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
    COORD bufferSize;
};

// The user's buffer as the program found it, or as it is now.
struct UserBuffer {
    SMALL_RECT window;
    COORD size;
    COORD cursor;
};

// What the user's buffer gets before it is shown again on the classic path,
// or nothing when it stands as it should. A console window takes the size
// of the buffer it shows, so the user's buffer takes the size the window
// had at the end of the run (`endOfRun`, columns and rows): one the user
// chose during the run stays, and otherwise the window is the one found at
// the start (from which the program's own calls may have moved it). A
// buffer that was as wide as its window at the start (the console's own
// rule while it wraps text on a resize) is made as wide as the window at
// the end, narrower too, so that no horizontal scroll bar is left; one that
// was wider only grows. The window keeps its top left where it can, moved
// as far as it must to hold the cursor's row and to stay in the buffer.
// Asked again once the buffer has its new size (which moves the cursor where
// the console rewraps the text), it gives the window for that buffer.
std::optional<WindowBack> windowToGiveBack(const UserBuffer& atStart, const UserBuffer& now, COORD endOfRun);

}  // namespace quorl
