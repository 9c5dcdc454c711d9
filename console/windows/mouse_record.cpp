#include "mouse_record.h"

#include "size_notice.h"

namespace quorl {

void MouseRecordReader::read(const MOUSE_EVENT_RECORD& record, const ConsoleWindow& window, std::vector<Key>& keys) {
    // A wheel record's button state carries the wheel's turn in its high word.
    if ((record.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) return;
    const bool wasDown = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
    buttons_ = record.dwButtonState;
    const bool down = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
    if (!down || wasDown || (record.dwEventFlags & MOUSE_MOVED) != 0) return;

    // The window's cells counted from 1 at its top-left corner.
    const int row = record.dwMousePosition.Y - window.top + 1;
    const int column = record.dwMousePosition.X - window.left + 1;
    if (const auto press = pressOnScreen(window.columns, window.rows, row, column)) keys.push_back(*press);
}

}  // namespace quorl
