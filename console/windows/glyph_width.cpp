/*
 * Finds the glyph's width by writing one and comparing the cursor's position before and after. An
 * early return before the write leaves the buffer untouched; from the write on, cells and cursor
 * are put back before the result is judged.
 */
#include "glyph_width.h"

#include <array>

namespace quorl {

std::optional<bool> boxGlyphFits(COORD before, COORD after) {
    if (after.Y != before.Y || after.X <= before.X) return std::nullopt;
    return after.X - before.X == 1;
}

std::optional<bool> measureBoxGlyph(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info)) return std::nullopt;
    const COORD at = info.dwCursorPosition;
    // Two cells for a wide glyph, and one more so that the cursor does not
    // wrap to the next row.
    constexpr SHORT kRoom = 3;
    // In a buffer 80 columns wide, column 77 is the last one accepted.
    if (at.X > info.dwSize.X - kRoom) return std::nullopt;
    std::array<CHAR_INFO, 2> kept{};
    const COORD size{static_cast<SHORT>(kept.size()), 1};
    SMALL_RECT region{at.X, at.Y, static_cast<SHORT>(at.X + 1), at.Y};
    if (!ReadConsoleOutputW(buffer, kept.data(), size, COORD{0, 0}, &region)) return std::nullopt;
    DWORD written = 0;
    const bool wrote = WriteConsoleW(buffer, L"\u2550", 1, &written, nullptr) != 0 && written == 1;
    CONSOLE_SCREEN_BUFFER_INFO after{};
    const bool read = wrote && GetConsoleScreenBufferInfo(buffer, &after);
    // ReadConsoleOutputW overwrites region with the rectangle it actually read, so it is set
    // again.
    region = SMALL_RECT{at.X, at.Y, static_cast<SHORT>(at.X + 1), at.Y};
    WriteConsoleOutputW(buffer, kept.data(), size, COORD{0, 0}, &region);
    SetConsoleCursorPosition(buffer, at);
    if (!read) return std::nullopt;
    return boxGlyphFits(at, after.dwCursorPosition);
}

}  // namespace quorl
