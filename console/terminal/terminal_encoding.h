// The stateless encoding of cursor movements and colour changes, and what
// each costs: given where the cursor and the pen stand and where they must
// go, the shortest bytes that take them there. The presenter decides what
// to paint; this decides how its moves and colours are spelled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal_profile.h"

namespace quorl {

// Where the cursor stands, as far as the output so far tells.
struct CursorState {
    bool known = false;
    int row = 1;  // of the terminal, 1-based
    int column = 1;
    // After the last column is written the row is still certain, the
    // column not: terminals disagree on where the cursor stays.
    bool columnKnown = true;
};

// The colours the terminal gives the next character written.
struct PenState {
    bool known = false;
    bool plain = false;  // the terminal's own default colours
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
};

// CSI n <final>, the count left out where it is 1 (the default), and its length.
void appendCounted(std::string& out, int n, char final);
[[nodiscard]] constexpr std::size_t decimalDigits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : 10;
}
[[nodiscard]] constexpr std::size_t countedLength(int n) { return 3 + (n != 1 ? decimalDigits(n) : 0); }

// The shortest way from `from` to (row, column): an absolute position, or a
// vertical move (line feeds, CUD, CUU) with a horizontal one (CR,
// backspaces, CUF, CUB or CHA; CR or CHA where the column is not known).
struct CursorMovement {
    enum class Vertical : std::uint8_t { None, LineFeeds, Counted };
    enum class Horizontal : std::uint8_t { None, Return, Backspaces, Counted, ToColumn };
    std::size_t length = 0;
    // Both None: the absolute position, or (length 0) no move at all.
    Vertical vertical = Vertical::None;
    Horizontal horizontal = Horizontal::None;
};

// Inline, and without building a string: the painter weighs many movements
// for each it sends.
[[nodiscard]] constexpr CursorMovement planCursorMovement(const CursorState& from, int row, int column) {
    using Vertical = CursorMovement::Vertical;
    using Horizontal = CursorMovement::Horizontal;
    const std::size_t absolute = 3 + (row != 1 || column != 1 ? decimalDigits(row) : 0) +
                                 (column != 1 ? 1 + decimalDigits(column) : 0);
    if (!from.known) return {absolute};
    CursorMovement way{0};
    const int down = row - from.row;
    if (down > 0 && down <= 3) {
        // Raw mode sends a line feed as it is: one row down, same column.
        way.vertical = Vertical::LineFeeds;
        way.length = static_cast<std::size_t>(down);
    } else if (down != 0) {
        way.vertical = Vertical::Counted;
        way.length = countedLength(down < 0 ? -down : down);
    }
    const int right = column - from.column;
    if (column == 1 && (right != 0 || !from.columnKnown)) {
        way.horizontal = Horizontal::Return;
        way.length += 1;
    } else if (!from.columnKnown) {
        way.horizontal = Horizontal::ToColumn;
        way.length += 3 + decimalDigits(column);
    } else if (right < 0 && right >= -3) {
        way.horizontal = Horizontal::Backspaces;
        way.length += static_cast<std::size_t>(-right);
    } else if (right != 0) {
        const std::size_t counted = countedLength(right < 0 ? -right : right);
        const std::size_t toColumn = 3 + decimalDigits(column);
        way.horizontal = toColumn < counted ? Horizontal::ToColumn : Horizontal::Counted;
        way.length += toColumn < counted ? toColumn : counted;
    }
    if (way.length < absolute) return way;
    return {absolute};
}

[[nodiscard]] constexpr std::size_t cursorMovementLength(const CursorState& from, int row, int column) {
    return planCursorMovement(from, row, column).length;
}

// Appends planCursorMovement's bytes and returns their length.
std::size_t cursorMovement(const CursorState& from, int row, int column, std::string& out);
// The same for a movement already planned from `from` to (row, column).
std::size_t cursorMovement(const CursorMovement& way, const CursorState& from, int row, int column,
                           std::string& out);

// SGR for the PC's 16 colours in the profile's colour mode.
class ColourEncoding {
public:
    explicit ColourEncoding(const TerminalProfile& profile);

    struct Change {
        std::size_t length = 0;
        PenState after;
    };

    // The SGR that takes `from` to `to`, setting the foreground only where
    // `withForeground` or a reset needs one: its length and the pen after,
    // its bytes appended to `out` when it is given (the painter weighs many
    // changes for each it sends). A pen that is not known, or plain, is
    // reset first (SGR 0).
    [[nodiscard]] Change change(const PenState& from, const PenState& to, bool withForeground,
                                std::string* out = nullptr) const;
    PenState change(std::string& out, const PenState& from, const PenState& to, bool withForeground) const {
        return change(from, to, withForeground, &out).after;
    }

    [[nodiscard]] const std::string& foreground(int pc) const { return foreground_[static_cast<std::size_t>(pc)]; }
    [[nodiscard]] const std::string& background(int pc) const { return background_[static_cast<std::size_t>(pc)]; }

private:
    std::array<std::string, 16> foreground_;
    std::array<std::string, 16> background_;
};

}  // namespace quorl
