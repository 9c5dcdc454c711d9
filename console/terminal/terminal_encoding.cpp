#include "terminal_encoding.h"

#include <charconv>
#include <cstdlib>
#include <iterator>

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

void appendNumber(std::string& out, int n) {
    // Rows and columns: mostly one or two digits.
    if (n >= 0 && n < 10) {
        out += static_cast<char>('0' + n);
        return;
    }
    if (n >= 10 && n < 100) {
        const char pair[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        out.append(pair, 2);
        return;
    }
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end);
}

}  // namespace

void appendCounted(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) appendNumber(out, n);
    out += final;
}

std::size_t cursorMovement(const CursorState& from, int row, int column, std::string& out) {
    using Vertical = CursorMovement::Vertical;
    using Horizontal = CursorMovement::Horizontal;
    const CursorMovement way = planCursorMovement(from, row, column);
    if (way.vertical == Vertical::None && way.horizontal == Horizontal::None) {
        if (way.length == 0) return 0;
        out += "\x1b[";
        if (row != 1 || column != 1) appendNumber(out, row);
        if (column != 1) {
            out += ';';
            appendNumber(out, column);
        }
        out += 'H';
        return way.length;
    }
    const int down = row - from.row;
    if (way.vertical == Vertical::LineFeeds) out.append(static_cast<std::size_t>(down), '\n');
    if (way.vertical == Vertical::Counted) appendCounted(out, std::abs(down), down > 0 ? 'B' : 'A');
    const int right = column - from.column;
    switch (way.horizontal) {
    case Horizontal::None: break;
    case Horizontal::Return: out.push_back('\r'); break;
    case Horizontal::Backspaces: out.append(static_cast<std::size_t>(-right), '\b'); break;
    case Horizontal::Counted: appendCounted(out, std::abs(right), right > 0 ? 'C' : 'D'); break;
    case Horizontal::ToColumn:
        out += "\x1b[";
        appendNumber(out, column);
        out += 'G';
        break;
    }
    return way.length;
}

ColourEncoding::ColourEncoding(const TerminalProfile& profile) {
    for (int pc = 0; pc < 16; ++pc) {
        const auto i = static_cast<std::size_t>(pc);
        foreground_[i] = colourParam(profile.colorMode, pc, false, profile.brightBackgrounds);
        background_[i] = colourParam(profile.colorMode, pc, true, profile.brightBackgrounds);
    }
}

ColourEncoding::Change ColourEncoding::change(const PenState& from, const PenState& to, bool withForeground,
                                              std::string* out) const {
    if (to.plain) {
        if (from.known && from.plain) return {0, from};
        if (out != nullptr) *out += "\x1b[0m";
        return {4, PenState{true, true, 0, 0}};
    }
    const bool reset = !from.known || from.plain;
    const bool background = reset || to.background != from.background;
    const bool foreground = reset || (withForeground && to.foreground != from.foreground);
    if (!background && !foreground) return {0, from};
    const std::string& foregroundParam = foreground_[to.foreground];
    const std::string& backgroundParam = background_[to.background];
    const std::size_t length = 3 + (reset ? 2 : 0) + (foreground ? foregroundParam.size() : 0) +
                               (foreground && background ? 1 : 0) + (background ? backgroundParam.size() : 0);
    if (out != nullptr) {
        *out += "\x1b[";
        if (reset) *out += "0;";
        if (foreground) *out += foregroundParam;
        if (foreground && background) *out += ';';
        if (background) *out += backgroundParam;
        *out += 'm';
    }
    return {length, PenState{true, false, foreground ? to.foreground : from.foreground, to.background}};
}

}  // namespace quorl
