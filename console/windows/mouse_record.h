// Mouse records of the Windows console turned into pointer presses on the
// 80x25 screen: the left button going down (a click, or the second press of
// a double-click), at the screen's cell under it where the window shows the
// screen. Releases, moves, drags, the wheel and the other buttons are no
// press at all.
#pragma once

#include <windows.h>

#include <vector>

#include "key.h"

namespace quorl {

// Where the console window stands on its buffer, as last drawn: the buffer
// cell at its top-left corner (0-based) and its size in cells.
struct ConsoleWindow {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
};

class MouseRecordReader {
public:
    // Appends the pointer press `record` stands for, if any.
    void read(const MOUSE_EVENT_RECORD& record, const ConsoleWindow& window, std::vector<Key>& keys);

private:
    // The buttons held as of the last record: a press is the left button
    // going down, not held down from before.
    DWORD buttons_ = 0;
};

}  // namespace quorl
