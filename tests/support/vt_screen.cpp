/*
 * Replays a byte stream onto a grid of cells. feed() splits the bytes into escape sequences,
 * control bytes and glyphs; control() moves the cursor or passes colours to sgr(), and put()
 * stamps the current colours on each glyph. Cursor and colours carry over from one feed to the
 * next, and rows and columns count from 1. Input the model does not know is added to the error
 * list and the replay goes on, so the cells mean little until errors() has been looked at.
 */
#include "vt_screen.h"

#include <algorithm>
#include <sstream>

namespace quorl::test {
namespace {

// An empty part counts as 0 and an empty string gives a single 0, which is how a bare ESC[m
// reaches sgr() as a reset.
std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    std::stringstream stream(params);
    for (std::string part; std::getline(stream, part, ';');) out.push_back(part.empty() ? 0 : std::stoi(part));
    if (out.empty()) out.push_back(0);
    return out;
}

// A missing or zero parameter means 1: ESC[;5H gives {0, 5}, hence row 1, column 5.
int orOne(const std::vector<int>& n, std::size_t i) {
    return i < n.size() && n[i] != 0 ? n[i] : 1;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

// The position must lie on the screen, as nothing checks it here; with 80 columns, (2, 3) is index
// 82.
const VtScreen::Cell& VtScreen::at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string VtScreen::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += at(row, column).glyph;
    return text;
}

void VtScreen::put(std::string glyph) {
    Cell& cell = cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))];
    cell = Cell{std::move(glyph), foreground_, background_};
    // Autowrap off: the cursor stays on the last column.
    if (column_ < columns_) ++column_;
}

void VtScreen::sgr(const std::string& params) {
    const std::vector<int> n = numbers(params);
    for (std::size_t i = 0; i < n.size(); ++i) {
        const int p = n[i];
        if (p == 0) {
            foreground_ = background_ = "default";
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            // Bright codes continue the numbering after the eight normal ones: 34 gives "16:4" and
            // 94 gives "16:12".
            foreground_ = "16:" + std::to_string(p >= 90 ? p - 90 + 8 : p - 30);
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            background_ = "16:" + std::to_string(p >= 100 ? p - 100 + 8 : p - 40);
        } else if ((p == 38 || p == 48) && i + 1 < n.size()) {
            std::string& target = p == 38 ? foreground_ : background_;
            if (n[i + 1] == 5 && i + 2 < n.size()) {
                target = "256:" + std::to_string(n[i + 2]);
                // Steps over the arguments just used, and the loop's own ++i does the rest: in
                // 38;5;196, i goes from 0 to 2, then 3.
                i += 2;
            } else if (n[i + 1] == 2 && i + 4 < n.size()) {
                target = "rgb:" + std::to_string(n[i + 2]) + "," + std::to_string(n[i + 3]) + "," +
                         std::to_string(n[i + 4]);
                i += 4;
            } else {
                errors_.push_back("bad extended colour " + params);
            }
        } else {
            errors_.push_back("unknown SGR " + std::to_string(p));
        }
    }
}

void VtScreen::control(char final, const std::string& params, bool privateMode) {
    if (privateMode) {
        // Setting or resetting a private mode is accepted but changes nothing in the model.
        if (final != 'h' && final != 'l') errors_.push_back(std::string("unknown private ") + final);
        return;
    }
    const std::vector<int> n = numbers(params);
    switch (final) {
    case 'H':
    case 'f':
        row_ = orOne(n, 0);
        column_ = orOne(n, 1);
        break;
    case 'A': row_ -= orOne(n, 0); break;
    case 'B': row_ += orOne(n, 0); break;
    case 'C': column_ += orOne(n, 0); break;
    case 'D': column_ -= orOne(n, 0); break;
    case 'G': column_ = orOne(n, 0); break;
    case 'm': sgr(params); return;
    default: errors_.push_back(std::string("unknown control ") + final); return;
    }
    // The move is reported first, then clamped, because put() indexes the cells by the cursor
    // without a check.
    if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) {
        errors_.push_back("cursor moved off the screen");
        row_ = std::clamp(row_, 1, rows_);
        column_ = std::clamp(column_, 1, columns_);
    }
}

void VtScreen::feed(std::string_view input) {
    // Bytes held back by the last feed go in front, so a sequence cut in two is scanned again from
    // its ESC: "ESC[3" then "1m" reads as ESC[31m.
    std::string bytes = pending_ + std::string(input);
    pending_.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b) {
            if (i + 1 >= bytes.size()) break;
            if (bytes[i + 1] != '[') {
                errors_.push_back("unknown escape");
                i += 2;
                continue;
            }
            std::size_t j = i + 2;
            const bool privateMode = j < bytes.size() && bytes[j] == '?';
            if (privateMode) ++j;
            std::string params;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) params += bytes[j++];
            // Leaving the loop with i still on the ESC keeps the whole unfinished sequence for the
            // next feed.
            if (j >= bytes.size()) break;
            control(bytes[j], params, privateMode);
            i = j + 1;
            continue;
        }
        if (byte == '\r') {
            column_ = 1;
        } else if (byte == '\n') {
            if (row_ == rows_) errors_.push_back("line feed on the last row scrolls");
            row_ = std::min(row_ + 1, rows_);
        } else if (byte == '\b') {
            column_ = std::max(1, column_ - 1);
        } else if (byte == '\a') {
            ++bells_;
        } else if (byte == 0x18) {
            // CAN: aborts a sequence; nothing to show.
        } else if (byte < 0x20 || byte == 0x7f) {
            errors_.push_back("control byte " + std::to_string(byte) + " reached the screen");
        } else {
            // The lead byte alone gives the length, so 0xE2 takes three bytes; the continuation
            // bytes are not checked.
            const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (i + length > bytes.size()) break;
            put(bytes.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    pending_ = bytes.substr(i);
}

}  // namespace quorl::test
