/*
 * Centres the text screen in a larger display, maps pointer presses back through that same origin,
 * and lays out the notice, all in 1-based cells.
 */
#include "size_notice.h"

#include <algorithm>

#include "screen_buffer.h"

namespace quorl {

// An odd spare row or column falls below or to the right; a display smaller than the screen can
// give an origin below 1, so pressOnScreen checks the size first.
ScreenOrigin screenOrigin(int columns, int rows) {
    return ScreenOrigin{(rows - kScreenRows) / 2 + 1, (columns - kScreenColumns) / 2 + 1};
}

std::optional<Key> pressOnScreen(int columns, int rows, int row, int column) {
    if (columns < kScreenColumns || rows < kScreenRows) return std::nullopt;
    const ScreenOrigin origin = screenOrigin(columns, rows);
    const int screenRow = row - origin.row + 1;
    const int screenColumn = column - origin.column + 1;
    // Presses on the margin around the centred screen give no key; at 100x30 the origin is row 3,
    // column 11, so column 10 becomes 0.
    if (screenRow < 1 || screenRow > kScreenRows || screenColumn < 1 || screenColumn > kScreenColumns) {
        return std::nullopt;
    }
    return Key::pointer(static_cast<std::uint8_t>(screenRow), static_cast<std::uint8_t>(screenColumn));
}

std::vector<NoticeLine> sizeNotice(int columns, int rows) {
    const std::string lines[] = {
        "This program needs a terminal of " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) + ".",
        "This one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".",
    };
    std::vector<NoticeLine> notice;
    if (columns <= 0 || rows <= 0) return notice;
    const int first = std::max(1, (rows - 2) / 2 + 1);
    // With a single row, first is 1 and the second line is dropped.
    for (int i = 0; i < 2 && first + i <= rows; ++i) {
        const std::string& line = lines[i];
        const int width = std::min(static_cast<int>(line.size()), columns);
        notice.push_back(NoticeLine{first + i, (columns - width) / 2 + 1, line.substr(0, static_cast<std::size_t>(width))});
    }
    return notice;
}

}  // namespace quorl
