/*
 * Works out window rectangles and buffer sizes from the values passed in, and leaves applying them
 * to the caller. windowToGiveBack settles the window's size first, then the buffer's, then the
 * position, because each step bounds the next.
 */
#include "window_rectangle.h"

#include <algorithm>

namespace quorl {

SMALL_RECT windowToHandBack(const SMALL_RECT& inForce) {
    return SMALL_RECT{inForce.Left, inForce.Top, static_cast<SHORT>(inForce.Right + 1),
                      static_cast<SHORT>(inForce.Bottom + 1)};
}

std::optional<WindowBack> windowToGiveBack(const UserBuffer& atStart, const UserBuffer& now, COORD endOfRun) {
    const int startColumns = atStart.window.Right - atStart.window.Left + 1;
    const int startRows = atStart.window.Bottom - atStart.window.Top + 1;
    // An end size with a zero or negative side counts as no resize.
    const bool resized = endOfRun.X > 0 && endOfRun.Y > 0 && (endOfRun.X != startColumns || endOfRun.Y != startRows);
    const int columns = resized ? endOfRun.X : startColumns;
    const int rows = resized ? endOfRun.Y : startRows;
    WindowBack back{atStart.window, now.size};
    if (resized) {
        const bool wrapped = atStart.size.X == startColumns;
        // With 80 columns at the start and 60 at the end, a buffer 80 wide shrinks to 60, while
        // one still 120 wide stays so.
        back.bufferSize.X = wrapped ? endOfRun.X : std::max(now.size.X, endOfRun.X);
        back.bufferSize.Y = std::max(now.size.Y, endOfRun.Y);
    }
    int top = atStart.window.Top;
    // With top 0, 25 rows and the cursor on row 30, top becomes 6 and the cursor sits on the last
    // row.
    if (now.cursor.Y >= top + rows) top = now.cursor.Y - rows + 1;
    if (now.cursor.Y < top) top = now.cursor.Y;
    // Moved up and left as far as it must to stay inside the buffer.
    const int left = std::clamp<int>(atStart.window.Left, 0, std::max(0, back.bufferSize.X - columns));
    // Where the window is taller than the buffer, max keeps the upper bound at 0, as std::clamp
    // needs.
    top = std::clamp<int>(top, 0, std::max(0, back.bufferSize.Y - rows));
    back.window = SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + columns - 1),
                             static_cast<SHORT>(top + rows - 1)};
    if (sameWindow(back.window, now.window) && back.bufferSize.X == now.size.X && back.bufferSize.Y == now.size.Y) {
        return std::nullopt;
    }
    return back;
}

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace quorl
