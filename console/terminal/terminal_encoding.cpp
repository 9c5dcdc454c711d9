#include "terminal_encoding.h"

#include <cstdlib>

#include "vga_palette.h"

namespace quorl {
namespace {

// The PC numbers its colours blue, green, red from bit 0; ANSI red, green, blue.
int ansiIndex(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

std::string colourParam(ColorMode mode, int pc, bool background, bool brightBackgrounds) {
    switch (mode) {
    case ColorMode::TrueColor: {
        const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pc)];
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ';' +
               std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
    }
    case ColorMode::Indexed256:
        return std::string(background ? "48;5;" : "38;5;") +
               std::to_string(kNearest256[static_cast<std::size_t>(pc)]);
    case ColorMode::Ansi16:
    case ColorMode::Monochrome:
        break;
    }
    const bool bright = pc >= 8 && (!background || brightBackgrounds);
    const int base = background ? (bright ? 100 : 40) : (bright ? 90 : 30);
    return std::to_string(base + ansiIndex(pc & 7));
}

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

std::size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : 10; }

}  // namespace

void appendCounted(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) appendNumber(out, n);
    out += final;
}

std::size_t countedLength(int n) { return 3 + (n != 1 ? digits(n) : 0); }

std::size_t cursorMovement(const CursorState& from, int row, int column, std::string* out) {
    const std::size_t absolute =
        3 + (row != 1 || column != 1 ? digits(row) : 0) + (column != 1 ? 1 + digits(column) : 0);
    enum class Vertical { None, LineFeeds, Counted } vertical = Vertical::None;
    enum class Horizontal { None, Return, Backspaces, Counted, ToColumn } horizontal = Horizontal::None;
    std::size_t length = absolute;
    if (from.known) {
        const int down = row - from.row;
        std::size_t verticalLength = 0;
        if (down > 0 && down <= 3) {
            // Raw mode sends a line feed as it is: one row down, same column.
            vertical = Vertical::LineFeeds;
            verticalLength = static_cast<std::size_t>(down);
        } else if (down != 0) {
            vertical = Vertical::Counted;
            verticalLength = countedLength(std::abs(down));
        }
        const int right = column - from.column;
        std::size_t horizontalLength = 0;
        if (column == 1 && (right != 0 || !from.columnKnown)) {
            horizontal = Horizontal::Return;
            horizontalLength = 1;
        } else if (!from.columnKnown) {
            horizontal = Horizontal::ToColumn;
            horizontalLength = 3 + digits(column);
        } else if (right < 0 && right >= -3) {
            horizontal = Horizontal::Backspaces;
            horizontalLength = static_cast<std::size_t>(-right);
        } else if (right != 0) {
            horizontal = Horizontal::Counted;
            horizontalLength = countedLength(std::abs(right));
            if (3 + digits(column) < horizontalLength) {
                horizontal = Horizontal::ToColumn;
                horizontalLength = 3 + digits(column);
            }
        }
        if (verticalLength + horizontalLength < absolute) {
            length = verticalLength + horizontalLength;
        } else {
            vertical = Vertical::None;
            horizontal = Horizontal::None;
        }
    }
    if (out == nullptr) return length;
    if (length == absolute && vertical == Vertical::None && horizontal == Horizontal::None) {
        *out += "\x1b[";
        if (row != 1 || column != 1) appendNumber(*out, row);
        if (column != 1) {
            *out += ';';
            appendNumber(*out, column);
        }
        *out += 'H';
        return length;
    }
    const int down = row - from.row;
    if (vertical == Vertical::LineFeeds) out->append(static_cast<std::size_t>(down), '\n');
    if (vertical == Vertical::Counted) appendCounted(*out, std::abs(down), down > 0 ? 'B' : 'A');
    const int right = column - from.column;
    switch (horizontal) {
    case Horizontal::None: break;
    case Horizontal::Return: out->push_back('\r'); break;
    case Horizontal::Backspaces: out->append(static_cast<std::size_t>(-right), '\b'); break;
    case Horizontal::Counted: appendCounted(*out, std::abs(right), right > 0 ? 'C' : 'D'); break;
    case Horizontal::ToColumn:
        *out += "\x1b[";
        appendNumber(*out, column);
        *out += 'G';
        break;
    }
    return length;
}

ColourEncoding::ColourEncoding(const TerminalProfile& profile) {
    for (int pc = 0; pc < 16; ++pc) {
        const auto i = static_cast<std::size_t>(pc);
        foreground_[i] = colourParam(profile.colorMode, pc, false, profile.brightBackgrounds);
        background_[i] = colourParam(profile.colorMode, pc, true, profile.brightBackgrounds);
    }
}

PenState ColourEncoding::change(std::string& out, const PenState& from, const PenState& to, bool withForeground) const {
    if (to.plain) {
        if (from.known && from.plain) return from;
        out += "\x1b[0m";
        return PenState{true, true, 0, 0};
    }
    const bool reset = !from.known || from.plain;
    const bool background = reset || to.background != from.background;
    const bool foreground = reset || (withForeground && to.foreground != from.foreground);
    if (!background && !foreground) return from;
    out += "\x1b[";
    if (reset) out += "0;";
    if (foreground) out += foreground_[to.foreground];
    if (foreground && background) out += ';';
    if (background) out += background_[to.background];
    out += 'm';
    return PenState{true, false, foreground ? to.foreground : from.foreground, to.background};
}

}  // namespace quorl
