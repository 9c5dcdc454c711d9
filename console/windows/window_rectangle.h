// The window rectangle to hand to SetConsoleScreenBufferInfoEx, the only
// call that sets a buffer's colour table. GetConsoleScreenBufferInfoEx
// reports the window inclusive of its last row and column, but the console
// host reads the rectangle given back as exclusive of them: handed back as
// read, the window loses a row (and a column where text does not wrap) on
// every call.
#pragma once

#include <windows.h>

namespace quorl {

// The rectangle that leaves `inForce` (as GetConsoleScreenBufferInfoEx
// reported it) the window.
SMALL_RECT windowToHandBack(const SMALL_RECT& inForce);

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b);

}  // namespace quorl
