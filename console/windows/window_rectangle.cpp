/*
 * Works out window rectangles and buffer sizes from the values passed in and makes no console
 * calls itself.
 */
#include "window_rectangle.h"

#include <algorithm>

namespace quorl {

// A window of rows 0 to 24 is handed back as 0 to 25; left and top stay.
SMALL_RECT windowToHandBack(const SMALL_RECT& inForce) {
    return SMALL_RECT{inForce.Left, inForce.Top, static_cast<SHORT>(inForce.Right + 1),
                      static_cast<SHORT>(inForce.Bottom + 1)};
}

std::optional<WindowBack> windowToGiveBack(const SMALL_RECT& atStart, const SMALL_RECT& now, COORD endOfRun,
                                           COORD bufferSize) {
    const int startColumns = atStart.Right - atStart.Left + 1;
    const int startRows = atStart.Bottom - atStart.Top + 1;
    WindowBack back{atStart, bufferSize};
    // A zero size, or the size found at the start, keeps the start's rectangle and the buffer's
    // size.
    if (endOfRun.X > 0 && endOfRun.Y > 0 && (endOfRun.X != startColumns || endOfRun.Y != startRows)) {
        // Widened before the clamps below, whose upper bound would otherwise fall under 0 where
        // the window outgrew the buffer.
        back.bufferSize.X = std::max(bufferSize.X, endOfRun.X);
        back.bufferSize.Y = std::max(bufferSize.Y, endOfRun.Y);
        // From the same top left, moved up and left as far as it must to stay
        // inside the buffer.
        const int left = std::clamp<int>(atStart.Left, 0, back.bufferSize.X - endOfRun.X);
        const int top = std::clamp<int>(atStart.Top, 0, back.bufferSize.Y - endOfRun.Y);
        // Inclusive again: from Left 40 in a 100-column buffer, an 80-column window moves to 100 -
        // 80 = 20 and ends at 20 + 80 - 1 = 99.
        back.window = SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top),
                                 static_cast<SHORT>(left + endOfRun.X - 1), static_cast<SHORT>(top + endOfRun.Y - 1)};
    }
    if (sameWindow(back.window, now) && back.bufferSize.X == bufferSize.X && back.bufferSize.Y == bufferSize.Y) {
        return std::nullopt;
    }
    return back;
}

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace quorl
