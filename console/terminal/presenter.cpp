#include "presenter.h"

#include <algorithm>
#include <cstring>

#include "cp437.h"
#include "size_notice.h"
#include "vga_palette.h"

namespace quorl {
namespace {

// Frames this large are bracketed by synchronized output so a terminal that
// knows it shows them at once; others ignore the brackets.
constexpr std::size_t kSynchronizedFrameBytes = 1024;

// The widest gap of unchanged cells that may be rewritten instead of moving
// the cursor over it.
constexpr int kMaxRewrittenGap = 8;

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

}  // namespace

Presenter::Presenter(const TerminalProfile& profile) : profile_(profile) {
    for (int code = 0; code < 256; ++code) {
        std::string& bytes = glyphBytes_[static_cast<std::size_t>(code)];
        const auto byte = static_cast<std::uint8_t>(code);
        if (profile_.unicode) {
            appendUtf8(bytes, cp437ToUnicode(byte));
        } else {
            bytes.push_back(cp437ToAscii(byte));
        }
    }
    for (int pc = 0; pc < 16; ++pc) {
        const auto i = static_cast<std::size_t>(pc);
        foregroundParams_[i] = colourParam(profile_.colorMode, pc, false, profile_.brightBackgrounds);
        backgroundParams_[i] = colourParam(profile_.colorMode, pc, true, profile_.brightBackgrounds);
    }
}

void Presenter::invalidate() {
    lastValid_ = false;
    std::fill(known_.begin(), known_.end(), false);
    pen_.known = false;
    cursorKnown_ = false;
}

bool Presenter::looksSame(const TermCell& a, const TermCell& b) {
    if (a.glyph != b.glyph || a.plain != b.plain) return false;
    if (a.plain) return true;
    // A blank shows only its background.
    return a.background == b.background && (a.glyph == ' ' || a.foreground == b.foreground);
}

bool Presenter::penDraws(const TermCell& cell) const {
    if (!pen_.known || pen_.plain != cell.plain) return false;
    if (cell.plain) return true;
    return pen_.background == cell.background && (cell.glyph == ' ' || pen_.foreground == cell.foreground);
}

void Presenter::compose(const ScreenBuffer& screen) {
    const bool plain = profile_.colorMode == ColorMode::Monochrome;
    if (size_.rows < kScreenRows || size_.columns < kScreenColumns) {
        composeSizeNotice();
        return;
    }
    const TermCell border{' ', 7, screen.border, plain};
    std::fill(desired_.begin(), desired_.end(), border);
    const int top = (size_.rows - kScreenRows) / 2;
    const int left = (size_.columns - kScreenColumns) / 2;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = screen.at(row, column);
            desiredAt(top + row, left + column) = TermCell{cell.glyph, cell.foreground, cell.background, plain};
        }
    }
}

void Presenter::composeSizeNotice() {
    std::fill(desired_.begin(), desired_.end(), TermCell{' ', 7, 0, true});
    for (const NoticeLine& line : sizeNotice(size_.columns, size_.rows)) {
        for (std::size_t k = 0; k < line.text.size(); ++k) {
            desiredAt(line.row, line.column + static_cast<int>(k)).glyph = static_cast<std::uint8_t>(line.text[k]);
        }
    }
}

std::string Presenter::movement(int row, int column) const {
    std::string absolute = "\x1b[";
    if (row != 1 || column != 1) appendNumber(absolute, row);
    if (column != 1) {
        absolute += ';';
        appendNumber(absolute, column);
    }
    absolute += 'H';
    if (!cursorKnown_) return absolute;

    std::string relative;
    const int down = row - cursorRow_;
    if (down > 0 && down <= 3) {
        // Raw mode sends a line feed as it is: one row down, same column.
        relative.append(static_cast<std::size_t>(down), '\n');
    } else if (down != 0) {
        relative += "\x1b[";
        if (std::abs(down) != 1) appendNumber(relative, std::abs(down));
        relative += down > 0 ? 'B' : 'A';
    }
    const int right = column - cursorColumn_;
    if (right != 0) {
        std::string horizontal;
        if (column == 1) {
            horizontal = "\r";
        } else if (right < 0 && right >= -3) {
            horizontal.assign(static_cast<std::size_t>(-right), '\b');
        } else {
            horizontal = "\x1b[";
            if (std::abs(right) != 1) appendNumber(horizontal, std::abs(right));
            horizontal += right > 0 ? 'C' : 'D';
            std::string toColumn = "\x1b[";
            appendNumber(toColumn, column);
            toColumn += 'G';
            if (toColumn.size() < horizontal.size()) horizontal = toColumn;
        }
        relative += horizontal;
    }
    return relative.size() < absolute.size() ? relative : absolute;
}

void Presenter::moveTo(std::string& out, int row, int column) {
    if (cursorKnown_ && row == cursorRow_ && column == cursorColumn_) return;
    std::string move = movement(row, column);
    const int gap = column - cursorColumn_;
    if (cursorKnown_ && row == cursorRow_ && gap > 0 && gap <= kMaxRewrittenGap) {
        // Rewriting a few unchanged cells can be shorter than any movement.
        std::string rewrite;
        bool possible = true;
        for (int c = cursorColumn_; c < column && possible; ++c) {
            const std::size_t i = index(row, c);
            possible = known_[i] && penDraws(shown_[i]);
            if (possible) rewrite += glyphBytes_[shown_[i].glyph];
        }
        if (possible && rewrite.size() < move.size()) move = std::move(rewrite);
    }
    out += move;
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Presenter::setPen(std::string& out, const TermCell& cell, const TermCell* next) {
    if (penDraws(cell)) return;
    if (cell.plain) {
        out += "\x1b[0m";
        pen_ = Pen{true, true, 0, 0};
        return;
    }
    const bool reset = !pen_.known || pen_.plain;
    const bool background = reset || cell.background != pen_.background;
    // A blank needs no foreground; but when the next cell drawn shares its
    // background and needs one, setting both now saves a second change.
    std::uint8_t wanted = cell.foreground;
    bool foreground = cell.glyph != ' ';
    if (!foreground && next != nullptr && !next->plain && next->glyph != ' ' &&
        next->background == cell.background) {
        wanted = next->foreground;
        foreground = true;
    }
    foreground = reset || (foreground && wanted != pen_.foreground);
    out += "\x1b[";
    if (reset) out += "0;";
    if (foreground) out += foregroundParams_[wanted];
    if (foreground && background) out += ';';
    if (background) out += backgroundParams_[cell.background];
    out += 'm';
    pen_.known = true;
    pen_.plain = false;
    if (foreground) pen_.foreground = wanted;
    pen_.background = cell.background;
}

std::string Presenter::render(const ScreenBuffer& screen, TerminalSize size) {
    if (size != size_ || desired_.empty()) {
        size_ = size;
        const auto cells = static_cast<std::size_t>(std::max(0, size.rows) * std::max(0, size.columns));
        desired_.assign(cells, TermCell{});
        shown_.assign(cells, TermCell{});
        known_.assign(cells, false);
        pen_.known = false;
        cursorKnown_ = false;
        lastValid_ = false;
    }
    if (desired_.empty()) return {};
    const bool fullScreen = size_.rows >= kScreenRows && size_.columns >= kScreenColumns;
    changed_.clear();
    if (lastValid_ && fullScreen && screen.border == last_.border) {
        const bool plain = profile_.colorMode == ColorMode::Monochrome;
        const int top = (size_.rows - kScreenRows) / 2;
        const int left = (size_.columns - kScreenColumns) / 2;
        for (int row = 1; row <= kScreenRows; ++row) {
            if (std::memcmp(&screen.at(row, 1), &last_.at(row, 1), sizeof(Cell) * kScreenColumns) == 0) continue;
            for (int column = 1; column <= kScreenColumns; ++column) {
                const Cell& cell = screen.at(row, column);
                const std::size_t i = index(top + row, left + column);
                desired_[i] = TermCell{cell.glyph, cell.foreground, cell.background, plain};
                if (!known_[i] || !looksSame(shown_[i], desired_[i])) changed_.push_back(i);
            }
        }
    } else {
        compose(screen);
        for (std::size_t i = 0; i < desired_.size(); ++i) {
            if (!known_[i] || !looksSame(shown_[i], desired_[i])) changed_.push_back(i);
        }
    }
    if (fullScreen) {
        last_ = screen;
        lastValid_ = true;
    }

    std::string out;
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        const std::size_t i = changed_[k];
        const int row = static_cast<int>(i) / size_.columns + 1;
        const int column = static_cast<int>(i) % size_.columns + 1;
        const TermCell& cell = desired_[i];
        moveTo(out, row, column);
        setPen(out, cell, k + 1 < changed_.size() ? &desired_[changed_[k + 1]] : nullptr);
        out += glyphBytes_[cell.glyph];
        shown_[i] = cell;
        known_[i] = true;
        // With autowrap off the cursor sticks at the last column; its
        // position there differs between terminals, so forget it.
        cursorKnown_ = column < size_.columns;
        cursorColumn_ = column + 1;
    }
    if (out.size() >= kSynchronizedFrameBytes) {
        out = "\x1b[?2026h" + out + "\x1b[?2026l";
    }
    return out;
}

}  // namespace quorl
