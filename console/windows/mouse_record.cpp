/*
 * Compares the buttons of successive records to find the left one going down, then turns the
 * buffer cell under it into a 1-based screen cell.
 */
#include "mouse_record.h"

#include "screen_buffer.h"
#include "size_notice.h"

namespace quorl {

void MouseRecordReader::read(const MOUSE_EVENT_RECORD& record, const ConsoleWindow& window, std::vector<Key>& keys) {
    // A wheel record's button state carries the wheel's turn in its high word.
    if ((record.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) return;
    const bool wasDown = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
    // Stored before the returns below, so a press that gives no key still counts as held at the
    // next record.
    buttons_ = record.dwButtonState;
    const bool down = (buttons_ & FROM_LEFT_1ST_BUTTON_PRESSED) != 0;
    if (!down || wasDown || (record.dwEventFlags & MOUSE_MOVED) != 0) return;

    if (window.columns < kScreenColumns || window.rows < kScreenRows) return;  // the size notice
    const ScreenOrigin origin = screenOrigin(window.columns, window.rows);
    // An origin of 1 is the window's first row: with top 100, Y 100 gives 100 - 100 + 2 - 1 = 1.
    const int row = record.dwMousePosition.Y - window.top + 2 - origin.row;
    const int column = record.dwMousePosition.X - window.left + 2 - origin.column;
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
    keys.push_back(Key::pointer(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)));
}

}  // namespace quorl
