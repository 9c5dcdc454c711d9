/*
 * Rebuilds a grid of terminal cells from a stream of output bytes. Each feed joins the unfinished
 * tail of the last one to the new bytes, and consume takes one control, sequence or character at a
 * time from the front, handing it to control, consumeEscape and csi, or put. These share the
 * cursor, the current colours and the pending wrap, and draw on whichever of the two screens is
 * active. Positions are 1-based terminal coordinates; only cells inside the window are stored, so
 * drawing elsewhere moves the cursor and leaves no trace. Input the model rejects is added to
 * errors_, and reading goes on.
 */
#include "screen_model.h"

#include <algorithm>

namespace quorl::test {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';
constexpr char kShiftIn = '\x0f';

// Starts with one zero, so empty parameters give {0} and an omitted one reads as 0: "1;;5" gives
// {1, 0, 5}. The text must hold digits and semicolons only, which consumeEscape sees to.
std::vector<int> numbers(const std::string& params) {
    std::vector<int> out{0};
    for (const char c : params) {
        if (c == ';') {
            out.push_back(0);
        } else {
            out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

// The byte count of the UTF-8 character a lead byte starts; 0 for a byte
// that cannot start one.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

ScreenModel::ScreenModel(int rows, int columns) : ScreenModel(rows, columns, Window{1, 1, rows, columns}) {}

// The main screen starts as blanks in the default colours, the alternate one as unpainted. The
// alternate takes its size from mainCells_, so that member must stay declared first.
ScreenModel::ScreenModel(int rows, int columns, Window window)
    : rows_(rows), columns_(columns), window_(window),
      mainCells_(static_cast<std::size_t>(window.rows) * static_cast<std::size_t>(window.columns)),
      alternateCells_(mainCells_.size(), Cell{kUnpainted}) {}

// The window becomes the whole new terminal, even if a smaller one was given at construction.
// Colours, modes and the choice of screen stay as they were.
void ScreenModel::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    window_ = Window{1, 1, rows, columns};
    mainCells_.assign(static_cast<std::size_t>(rows * columns), Cell{kUnpainted});
    alternateCells_.assign(static_cast<std::size_t>(rows * columns), Cell{kUnpainted});
    // The saved cursor is clamped as well, because leaving the alternate screen restores it
    // without a check of its own.
    for (Cursor* cursor : {&cursor_, &savedCursor_}) {
        cursor->row = std::min(cursor->row, rows_);
        cursor->column = std::min(cursor->column, columns_);
    }
    wrapPending_ = false;
}

std::vector<std::string> ScreenModel::rows() const {
    std::vector<std::string> out;
    for (int row = window_.top; row < window_.top + window_.rows; ++row) out.push_back(rowText(row));
    return out;
}

std::string ScreenModel::rowText(int row) const {
    std::string text;
    for (int column = window_.left; column < window_.left + window_.columns; ++column) text += at(row, column).glyph;
    return text;
}

// The index counts from the window's corner: with top 5, left 10 and 80 columns, (6, 12) is 1 * 80
// + 2 = 82. Nothing checks the range here, so the caller must stay inside the window.
const ScreenModel::Cell& ScreenModel::at(int row, int column) const {
    return cells()[static_cast<std::size_t>(row - window_.top) * static_cast<std::size_t>(window_.columns) +
                   static_cast<std::size_t>(column - window_.left)];
}

// The same index as at(), but null outside the window, which callers must test for.
ScreenModel::Cell* ScreenModel::cell(int row, int column) {
    if (row < window_.top || row >= window_.top + window_.rows || column < window_.left ||
        column >= window_.left + window_.columns) {
        return nullptr;
    }
    return &cells()[static_cast<std::size_t>(row - window_.top) * static_cast<std::size_t>(window_.columns) +
                    static_cast<std::size_t>(column - window_.left)];
}

// Looks at the active screen only, and only at the part the window keeps.
bool ScreenModel::fullyPainted() const {
    return std::none_of(cells().begin(), cells().end(), [](const Cell& cell) { return cell.glyph == kUnpainted; });
}

void ScreenModel::feed(std::string_view input) {
    // A joined copy that `rest` points into, so pending_ can be replaced at the end while `rest`
    // is still in use. "Esc [ 3" in one feed and "1m" in the next are read together as "Esc [
    // 31m".
    const std::string bytes = pending_ + std::string(input);
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const std::size_t used = consume(rest);
        if (used == 0) break;
        rest.remove_prefix(used);
    }
    pending_ = std::string(rest);
}

// Takes one control, sequence or character from the front; 0 when it is
// cut off and needs the next feed.
std::size_t ScreenModel::consume(std::string_view bytes) {
    const char first = bytes.front();
    // Esc is itself below 0x20, so it has to be picked out before the test for control bytes.
    if (first == kEscape) return consumeEscape(bytes);
    const auto lead = static_cast<unsigned char>(first);
    if (lead < 0x20 || lead == 0x7f) {
        lastGlyph_.clear();
        control(first);
        return 1;
    }
    const std::size_t length = utf8Length(lead);
    if (length == 0) {
        errors_.push_back("a byte " + std::to_string(lead) + " that starts no UTF-8 character");
        // Drops just this byte, so reading picks up again at the next one.
        return 1;
    }
    if (bytes.size() < length) return 0;
    put(std::string(bytes.substr(0, length)));
    return length;
}

// Returns the bytes used, or 0 while the sequence is incomplete. No state changes before a 0 is
// returned, so the next feed can safely read the sequence again from its Esc.
std::size_t ScreenModel::consumeEscape(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    if (bytes[1] == kCancel || bytes[1] == kSubstitute) {  // the sequence is abandoned
        lastGlyph_.clear();
        return 2;
    }
    if (bytes[1] == '(') {
        // Only ASCII in G0 is modelled; line drawing would change glyphs.
        if (bytes.size() < 3) return 0;
        if (keepSequences_) sequences_.push_back({.introducer = '(', .final = bytes[2]});
        if (bytes[2] != 'B') errors_.push_back(std::string("ESC ( ") + bytes[2]);
        lastGlyph_.clear();
        return 3;
    }
    if (bytes[1] != '[') {
        if (keepSequences_) sequences_.push_back({.introducer = bytes[1]});
        errors_.push_back(std::string("ESC ") + bytes[1]);
        lastGlyph_.clear();
        return 2;
    }
    std::size_t end = 2;
    char marker = 0;
    // At most one private marker is taken, and only directly after the bracket.
    if (end < bytes.size() && std::string_view("?<=>").find(bytes[end]) != std::string_view::npos) {
        marker = bytes[end++];
    }
    std::string params;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        params += bytes[end++];
    }
    if (end >= bytes.size()) return 0;
    const char final = bytes[end];
    if (final == kCancel || final == kSubstitute) {  // the sequence is abandoned
        lastGlyph_.clear();
        return end + 1;
    }
    // Returns `end`, not `end + 1`, so the offending byte is read again by itself: in "Esc [ 3"
    // followed by a line feed, three bytes are used and the line feed still takes effect.
    if (final < 0x40 || final > 0x7e) {
        errors_.push_back("a sequence broken off by byte " + std::to_string(static_cast<unsigned char>(final)));
        lastGlyph_.clear();
        return end;
    }
    if (keepSequences_) sequences_.push_back({.introducer = '[', .marker = marker, .params = params, .final = final});
    csi(final, marker, params);
    // REP leaves the last character in place so that another REP may follow; every other completed
    // CSI ends that chance.
    if (final != 'b' || marker != 0) lastGlyph_.clear();
    return end + 1;
}

void ScreenModel::control(char byte) {
    switch (byte) {
    case '\r':
        cursor_.column = 1;
        columnCertain_ = true;
        wrapPending_ = false;
        break;
    case '\n':
        lineFeed();
        break;
    case '\b':
        // Backspace stops at column 1 and does not go back to the row above. It leaves
        // columnCertain_ alone, since it counts from a column that may itself be in doubt.
        cursor_.column = std::max(1, cursor_.column - 1);
        wrapPending_ = false;
        break;
    case '\a':
        ++bells_;
        break;
    case kCancel:
    case kSubstitute:
    case kShiftIn:  // G0, which holds ASCII
        break;
    default:
        errors_.push_back("control byte " + std::to_string(static_cast<unsigned char>(byte)));
    }
}

// Cases that move the cursor break out to the clamp at the end; the rest return before it.
void ScreenModel::csi(char final, char marker, const std::string& params) {
    const std::vector<int> n = numbers(params);
    if (marker == '?' && (final == 'h' || final == 'l')) {
        // One sequence may list several modes: "?1000;1006h" sets both.
        for (const int mode : n) setMode(mode, final == 'h');
        return;
    }
    if (marker != 0) {
        errors_.push_back(std::string("CSI ") + marker + params + final);
        return;
    }
    // A missing or zero parameter counts as 1, so "CSI H" goes to (1, 1) and "CSI 5H" to (5, 1).
    const auto count = [&n](std::size_t i) { return i < n.size() && n[i] != 0 ? n[i] : 1; };
    switch (final) {
    case 'H':
    case 'f':
        cursor_ = Cursor{count(0), count(1)};
        columnCertain_ = true;
        break;
    case 'A': cursor_.row -= count(0); break;
    case 'B': cursor_.row += count(0); break;
    case 'C': cursor_.column += count(0); break;
    case 'D': cursor_.column -= count(0); break;
    case 'G':
        cursor_.column = count(0);
        columnCertain_ = true;
        break;
    case 'J':
    case 'K': {
        // Read directly rather than through count, because 0 is a mode of its own here.
        const int mode = n.front();
        if (mode > 2) {
            errors_.push_back("CSI " + params + final);
            return;
        }
        // ED 0 and EL 0 from the cursor on, ED 1 and EL 1 up to it, 2 all.
        const bool screen = final == 'J';
        // With the cursor on row 10 of 25, ED 0 covers rows 10 to 25, ED 1 rows 1 to 10 and ED 2
        // all 25, while EL stays on row 10. Both ends are then cut to the window.
        const int top = std::max(screen && mode != 0 ? 1 : cursor_.row, window_.top);
        const int bottom = std::min(screen && mode != 1 ? rows_ : cursor_.row, window_.top + window_.rows - 1);
        for (int row = top; row <= bottom; ++row) {
            // Only the cursor's own row is erased in part: ED 0 from (10, 5) clears row 10 from
            // column 5 but row 11 from column 1.
            const int from = row == cursor_.row && mode == 0 ? cursor_.column : 1;
            const int to = row == cursor_.row && mode == 1 ? cursor_.column : columns_;
            if (screen && mode == 2 && keepsWideRightHalves_) {
                const Cell blank =
                    eraseInColour_ ? Cell{" ", foreground_, background_} : Cell{" ", "default", "default"};
                for (int column = from; column <= to; ++column) {
                    Cell* c = cell(row, column);
                    // An empty glyph marks the right half of a wide character, and those cells are
                    // the ones passed over.
                    if (c != nullptr && !c->glyph.empty()) *c = blank;
                }
                continue;
            }
            erase(row, from, to);
        }
        wrapPending_ = false;
        return;
    }
    case 'X':
        // Stops at the last column without wrapping: 5 cells from column 78 of 80 end at 80, not
        // 82. The cursor stays where it is.
        erase(cursor_.row, cursor_.column, std::min(columns_, cursor_.column + count(0) - 1));
        wrapPending_ = false;
        return;
    case 'b':
        repeat(count(0));
        return;
    case 'm':
        sgr(n);
        return;
    case ']': return;  // the Linux console's bell pitch and length
    case 'n':
        // A cursor position report asked for: it changes nothing shown.
        if (n.size() != 1 || n.front() != 6) errors_.push_back("CSI " + params + final);
        return;
    case 'c':
        // The device attributes asked for: nothing shown either.
        if (!params.empty() && params != "0") errors_.push_back("CSI " + params + final);
        return;
    case 'l':
        // Replace mode, the only one modelled.
        if (n.size() != 1 || n.front() != 4) errors_.push_back("CSI " + params + final);
        return;
    case 'r':
        // Margins of the whole screen, the only ones modelled; the cursor
        // goes home.
        if (!params.empty() && !(count(0) == 1 && count(1) == rows_)) errors_.push_back("CSI " + params + final);
        cursor_ = Cursor{1, 1};
        columnCertain_ = true;
        break;
    default:
        errors_.push_back("CSI " + params + final);
        return;
    }
    // A terminal keeps the cursor on the screen whatever it is told.
    cursor_.row = std::clamp(cursor_.row, 1, rows_);
    cursor_.column = std::clamp(cursor_.column, 1, columns_);
    // A move cancels a wrap still owed, so the next character lands at the cursor's new place
    // instead of on the next row.
    wrapPending_ = false;
}

void ScreenModel::setMode(int mode, bool on) {
    switch (mode) {
    case 1049:
        // Entering clears the alternate screen: every cell is unknown until
        // the program draws it.
        if (on) {
            // Entering again while already there clears the cells once more but must not overwrite
            // the main screen's saved cursor.
            if (!alternate_) savedCursor_ = cursor_;
            alternate_ = true;
            std::fill(alternateCells_.begin(), alternateCells_.end(), Cell{kUnpainted});
        } else if (alternate_) {
            alternate_ = false;
            cursor_ = savedCursor_;
        }
        break;
    case 25: cursorVisible_ = on; break;
    case 7:
        autowrap_ = on;
        wrapPending_ = false;
        break;
    case 6:
        // Origin mode, modelled off only; setting it sends the cursor home.
        if (on) errors_.push_back("origin mode on");
        cursor_ = Cursor{1, 1};
        columnCertain_ = true;
        wrapPending_ = false;
        break;
    case 1000:
        clicksReported_ = on;
        break;
    case 1006:
        sgrMouse_ = on;
        break;
    case 1007:
        alternateScroll_ = on;
        break;
    case 1002:
    case 1003:
        if (on) errors_.push_back("mouse motion reported");
        break;
    case 2026:
        // kitty logs an end that has no beginning.
        if (!on && !synchronized_) errors_.push_back("end of synchronized output not begun");
        synchronized_ = on;
        break;
    default:
        errors_.push_back("private mode " + std::to_string(mode));
    }
}

// Moves down and keeps the column; only on the terminal's last row does the screen scroll instead.
void ScreenModel::lineFeed() {
    wrapPending_ = false;
    if (cursor_.row < rows_) {
        ++cursor_.row;
        return;
    }
    ++scrolls_;
    // The window's rows move up; its last row shows what came from below it.
    auto& screen = cells();
    const auto width = static_cast<std::ptrdiff_t>(window_.columns);
    screen.erase(screen.begin(), screen.begin() + width);
    // A new blank row is known only if the window reaches the terminal's last row. A window of
    // rows 1 to 10 out of 25 would take in row 11, whose content is not kept, so its last row
    // becomes unpainted.
    const bool bottom = window_.top + window_.rows - 1 == rows_;
    screen.insert(screen.end(), static_cast<std::size_t>(width),
                  bottom ? Cell{" ", foreground_, background_} : Cell{kUnpainted});
}

void ScreenModel::breakWide(int row, int column) {
    if (!outsideAsciiWide_) return;
    const Cell* here = cell(row, column);
    if (here == nullptr) return;
    // An empty glyph here means a right half, whose partner is to the left. Otherwise the cell to
    // the right is a partner only if its own glyph is empty. The partner keeps its colours.
    Cell* partner = here->glyph.empty() ? cell(row, column - 1) : cell(row, column + 1);
    if (partner != nullptr && (here->glyph.empty() || partner->glyph.empty())) partner->glyph = " ";
}

void ScreenModel::erase(int row, int first, int last) {
    const Cell blank = eraseInColour_ ? Cell{" ", foreground_, background_} : Cell{" ", "default", "default"};
    const int from = std::max(first, window_.left);
    const int to = std::min(last, window_.left + window_.columns - 1);
    // Must run before the blanks are written, which would wipe out the empty glyphs that mark
    // right halves. Only the ends can split a pair: erasing 5 to 10 over a wide character at 4 and
    // 5 also blanks 4.
    breakWide(row, from);
    breakWide(row, to);
    for (int column = from; column <= to; ++column) {
        if (Cell* c = cell(row, column)) *c = blank;
    }
}

void ScreenModel::repeat(int count) {
    if (lastGlyph_.empty()) {
        errors_.push_back("REP with no character written just before");
        return;
    }
    // The size is in bytes, so more than one means a character outside ASCII.
    if (lastGlyph_.size() != 1) {
        errors_.push_back("REP of " + lastGlyph_ + ", which is not ASCII");
        return;
    }
    const std::string glyph = lastGlyph_;
    // Going through put lets repeated characters move the cursor, wrap and scroll just as typed
    // ones do.
    for (int i = 0; i < count; ++i) put(glyph);
}

void ScreenModel::sgr(const std::vector<int>& n) {
    for (std::size_t i = 0; i < n.size(); ++i) {
        const int p = n[i];
        if (p == 0) {
            foreground_ = background_ = "default";
        } else if (p == 39) {
            foreground_ = "default";
        } else if (p == 49) {
            background_ = "default";
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            // The bright codes follow the eight plain ones: 31 gives "16:1" and 91 gives "16:9".
            foreground_ = "16:" + std::to_string(p >= 90 ? p - 90 + 8 : p - 30);
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            background_ = "16:" + std::to_string(p >= 100 ? p - 100 + 8 : p - 40);
        } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
            (p == 38 ? foreground_ : background_) = "256:" + std::to_string(n[i + 2]);
            // Steps over the 5 and the colour number, so "38;5;31" sets "256:31" and the 31 is not
            // then taken as a code for red.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
            (p == 38 ? foreground_ : background_) =
                "rgb:" + std::to_string(n[i + 2]) + "," + std::to_string(n[i + 3]) + "," + std::to_string(n[i + 4]);
            i += 4;
        } else {
            // Text attributes such as bold (1) end up here too, as does a 38 or 48 with too few
            // numbers after it.
            errors_.push_back("SGR " + std::to_string(p));
        }
    }
}

void ScreenModel::put(const std::string& glyph) {
    // The wrap owed by a character in the last column happens only now, so filling the last row
    // does not scroll until one more character arrives.
    if (wrapPending_) {
        cursor_.column = 1;
        lineFeed();
    }
    breakWide(cursor_.row, cursor_.column);
    if (Cell* c = cell(cursor_.row, cursor_.column)) *c = Cell{glyph, foreground_, background_};
    lastGlyph_ = glyph;
    // More than one byte means outside ASCII, so the character needs a second cell.
    if (outsideAsciiWide_ && glyph.size() > 1 && cursor_.column < columns_) {
        // The right half; at the last column a wide character is cut to one cell.
        ++cursor_.column;
        // Over the left half of another wide character: its right half goes.
        if (Cell* after = cell(cursor_.row, cursor_.column + 1); after != nullptr && after->glyph.empty()) {
            after->glyph = " ";
        }
        // The empty glyph is what breakWide, erasing and put later recognise as a right half.
        if (Cell* c = cell(cursor_.row, cursor_.column)) *c = Cell{"", foreground_, background_};
    }
    // The cursor never passes the last column: after a character in column 80 of 80 it stays at
    // 80, with the wrap pending if autowrap is on.
    if (cursor_.column < columns_) {
        ++cursor_.column;
    } else {
        // Autowrap off: the cursor sticks at the last column.
        wrapPending_ = autowrap_;
        columnCertain_ = autowrap_;
    }
}

}  // namespace quorl::test
