// The PC's video memory: 80x25 cells, each a code page 437 byte with a
// foreground and a background colour, plus the border colour around them.
// Rows and columns are 1-based at this interface, row first.
#pragma once

#include <array>
#include <cstdint>

namespace quorl {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t foreground = 7;  // 0..15 of the PC text palette
    std::uint8_t background = 0;  // 0..7

    constexpr bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
public:
    Cell& at(int row, int column) { return cells_[index(row, column)]; }
    [[nodiscard]] const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

    std::uint8_t border = 0;

    bool operator==(const ScreenBuffer&) const = default;

private:
    static constexpr std::size_t index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
    }
    std::array<Cell, kScreenRows * kScreenColumns> cells_{};
};

}  // namespace quorl
