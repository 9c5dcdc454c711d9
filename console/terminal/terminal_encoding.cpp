/*
 * Turns planned cursor moves and pen changes into escape sequences, and reports how many bytes
 * each takes. A move is planned by the header's constexpr planner, and the code here only spells
 * the chosen way, so both must agree on every omitted default. Colour parameters are worked out
 * once per profile, after which a change is a comparison of two pens and a joining of ready
 * strings. Sequences are built in a small stack buffer and then appended to the caller's string.
 * No cursor or pen is remembered here: the caller passes in the state and keeps what comes back.
 */
#include "terminal_encoding.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vga_palette.h"

namespace quorl {
namespace {

// The PC numbers its colours blue, green, red from bit 0; ANSI red, green, blue.
int ansiIndex(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Gives the bare SGR parameters, without CSI or the final 'm', so that a foreground and a
// background can share one sequence. `pc` indexes the palette tables directly and must be 0 to 15.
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
    // Without bright backgrounds, colours 8 to 15 fall back to their dark halves behind the text.
    // Colour 9 has ANSI index 4, so it is 94 as foreground and 104 as background, or 44 where
    // bright backgrounds are off.
    const bool bright = pc >= 8 && (!background || brightBackgrounds);
    const int base = background ? (bright ? 100 : 40) : (bright ? 90 : 30);
    return std::to_string(base + ansiIndex(pc & 7));
}

// A sequence gathered on the stack and appended to the output in one go:
// it is a handful of bytes, and each append to a string checks its room.
// The longest, a position or a 24-bit colour pair, is under 48 bytes.
class Spelling {
public:
    void add(char c) { put(&c, 1); }
    void add(std::string_view text) { put(text.data(), text.size()); }
    void repeat(char c, std::size_t n) {
        assert(size_ + n <= bytes_.size());
        std::memset(bytes_.data() + size_, c, n);
        size_ += n;
    }
    void number(int n) {
        const auto end = std::to_chars(bytes_.data() + size_, bytes_.data() + bytes_.size(), n).ptr;
        size_ = static_cast<std::size_t>(end - bytes_.data());
    }
    // CSI n <final>, the count left out where it is 1 (the default).
    void counted(int n, char final) {
        add("\x1b[");
        if (n != 1) number(n);
        add(final);
    }
    std::size_t appendTo(std::string& out) const {
        out.append(bytes_.data(), size_);
        return size_;
    }

private:
    void put(const char* bytes, std::size_t n) {
        assert(size_ + n <= bytes_.size());
        std::memcpy(bytes_.data() + size_, bytes, n);
        size_ += n;
    }

    // Left uninitialised: only the first `size_` bytes are ever read.
    std::array<char, 64> bytes_;
    std::size_t size_ = 0;
};

}  // namespace

void appendCounted(std::string& out, int n, char final) {
    Spelling spelling;
    spelling.counted(n, final);
    spelling.appendTo(out);
}

std::size_t cursorMovement(const CursorState& from, int row, int column, std::string& out) {
    return cursorMovement(planCursorMovement(from, row, column), from, row, column, out);
}

// `way` holds only the kinds of move, and the distances are worked out again here, so `from`,
// `row` and `column` must be those it was planned with. From (5,10) to (7,8) it sends two line
// feeds and two backspaces, 4 bytes against 6 for the absolute position.
std::size_t cursorMovement(const CursorMovement& way, const CursorState& from, int row, int column,
                           std::string& out) {
    using Vertical = CursorMovement::Vertical;
    using Horizontal = CursorMovement::Horizontal;
    // An absolute position also has both parts None; only the zero length tells that there is
    // nothing to send.
    if (way.length == 0) return 0;
    Spelling spelling;
    if (way.vertical == Vertical::None && way.horizontal == Horizontal::None) {
        spelling.add("\x1b[");
        if (row != 1 || column != 1) spelling.number(row);
        if (column != 1) {
            spelling.add(';');
            spelling.number(column);
        }
        spelling.add('H');
        return spelling.appendTo(out);
    }
    const int down = row - from.row;
    if (way.vertical == Vertical::LineFeeds) spelling.repeat('\n', static_cast<std::size_t>(down));
    if (way.vertical == Vertical::Counted) spelling.counted(std::abs(down), down > 0 ? 'B' : 'A');
    const int right = column - from.column;
    switch (way.horizontal) {
    case Horizontal::None: break;
    case Horizontal::Return: spelling.add('\r'); break;
    // Planned only for one to three columns leftwards, so the negated distance is a positive
    // count.
    case Horizontal::Backspaces: spelling.repeat('\b', static_cast<std::size_t>(-right)); break;
    case Horizontal::Counted: spelling.counted(std::abs(right), right > 0 ? 'C' : 'D'); break;
    case Horizontal::ToColumn:
        spelling.add("\x1b[");
        spelling.number(column);
        spelling.add('G');
        break;
    }
    return spelling.appendTo(out);
}

ColourEncoding::ColourEncoding(const TerminalProfile& profile) {
    for (int pc = 0; pc < 16; ++pc) {
        const auto i = static_cast<std::size_t>(pc);
        foreground_[i] = colourParam(profile.colorMode, pc, false, profile.brightBackgrounds);
        background_[i] = colourParam(profile.colorMode, pc, true, profile.brightBackgrounds);
    }
}

// With `out` null this only weighs the change; the length and the pen returned are the same either
// way.
ColourEncoding::Change ColourEncoding::change(const PenState& from, const PenState& to, bool withForeground,
                                              std::string* out) const {
    if (to.plain) {
        if (from.known && from.plain) return {0, from};
        if (out != nullptr) *out += "\x1b[0m";
        return {4, PenState{true, true, 0, 0}};
    }
    // A plain pen's colour fields are placeholders, so comparing them would prove nothing: after a
    // reset both colours are sent.
    const bool reset = !from.known || from.plain;
    const bool background = reset || to.background != from.background;
    const bool foreground = reset || (withForeground && to.foreground != from.foreground);
    if (!background && !foreground) return {0, from};
    const std::string& foregroundParam = foreground_[to.foreground];
    const std::string& backgroundParam = background_[to.background];
    // Must match the bytes spelled below, since a weighing caller sees only this sum: 3 for CSI
    // and 'm', 2 for "0;". An unknown pen going to 7 on 1 in 16 colours gives "0;37;44", 10 bytes
    // in all.
    const std::size_t length = 3 + (reset ? 2 : 0) + (foreground ? foregroundParam.size() : 0) +
                               (foreground && background ? 1 : 0) + (background ? backgroundParam.size() : 0);
    if (out != nullptr) {
        Spelling spelling;
        spelling.add("\x1b[");
        if (reset) spelling.add("0;");
        if (foreground) spelling.add(foregroundParam);
        if (foreground && background) spelling.add(';');
        if (background) spelling.add(backgroundParam);
        spelling.add('m');
        spelling.appendTo(*out);
    }
    // A foreground that was not sent stays recorded as the old one, so a later change that needs
    // it still sees the difference.
    return {length, PenState{true, false, foreground ? to.foreground : from.foreground, to.background}};
}

}  // namespace quorl
