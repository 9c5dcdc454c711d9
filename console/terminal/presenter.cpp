#include "presenter.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cp437.h"
#include "size_notice.h"
#include "terminal_encoding.h"

namespace quorl {
namespace {

// Frames this large are bracketed by synchronized output, where the
// terminal knows it, so that it shows them at once.
constexpr std::size_t kSynchronizedFrameBytes = 1024;

void synchronize(std::string& frame) {
    if (frame.size() < kSynchronizedFrameBytes) return;
    frame.insert(0, "\x1b[?2026h");
    frame += "\x1b[?2026l";
}

// Two rows of cells that differ, compared eight bytes at a time: a cell is
// its three bytes, so the first and the last byte that differ name the
// first and the last cell that do.
static_assert(sizeof(Cell) == 3);
constexpr std::size_t kRowBytes = sizeof(Cell) * kScreenColumns;

std::uint64_t word(const unsigned char* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

int firstDifference(const Cell* now, const Cell* was) {
    const auto* a = reinterpret_cast<const unsigned char*>(now);
    const auto* b = reinterpret_cast<const unsigned char*>(was);
    std::size_t i = 0;
    while (i + 8 <= kRowBytes && word(a + i) == word(b + i)) i += 8;
    while (a[i] == b[i]) ++i;
    return static_cast<int>(i / sizeof(Cell));
}

int lastDifference(const Cell* now, const Cell* was) {
    const auto* a = reinterpret_cast<const unsigned char*>(now);
    const auto* b = reinterpret_cast<const unsigned char*>(was);
    std::size_t i = kRowBytes;
    while (i >= 8 && word(a + i - 8) == word(b + i - 8)) i -= 8;
    do {
        --i;
    } while (a[i] == b[i]);
    return static_cast<int>(i / sizeof(Cell));
}

}  // namespace

Presenter::Presenter(const TerminalProfile& profile) : profile_(profile), colours_(profile) { setGlyphs(); }

void Presenter::setGlyphs() {
    for (int code = 0; code < 256; ++code) {
        std::string& bytes = glyphBytes_[static_cast<std::size_t>(code)];
        const auto byte = static_cast<std::uint8_t>(code);
        bytes.clear();
        if (profile_.unicode) {
            appendUtf8(bytes, cp437ToUnicode(byte));
        } else {
            bytes.push_back(cp437ToAscii(byte));
        }
    }
}

void Presenter::drawAscii() {
    profile_.unicode = false;
    setGlyphs();
    invalidate();
}

void Presenter::invalidate() {
    lastValid_ = false;
    nothingKnown_ = true;
    std::fill(known_.begin(), known_.end(), std::uint8_t{0});
    pen_.known = false;
    cursor_.known = false;
}

void Presenter::resize(TerminalSize size) {
    size_ = size;
    const int rows = std::clamp(size.rows, 0, kMaxAreaRows);
    const int columns = std::clamp(size.columns, 0, kMaxAreaColumns);
    // The area and the screen are both centred on the terminal, so the
    // screen lies inside the area.
    area_ = Area{(size.rows - rows) / 2 + 1, (size.columns - columns) / 2 + 1, rows, columns};
    const ScreenOrigin origin = screenOrigin(size.columns, size.rows);
    screenTop_ = origin.row;
    screenLeft_ = origin.column;
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    desired_.assign(cells, TermCell{});
    shown_.assign(cells, TermCell{});
    known_.assign(cells, 0);
    nothingKnown_ = true;
    changed_.clear();
    changed_.shrink_to_fit();
    pen_.known = false;
    cursor_.known = false;
    lastValid_ = false;
}

void Presenter::compose(const ScreenBuffer& screen) {
    const bool plain = profile_.colorMode == ColorMode::Monochrome;
    if (size_.rows < kScreenRows || size_.columns < kScreenColumns) {
        composeSizeNotice();
        return;
    }
    const TermCell border{' ', 7, screen.border, plain};
    std::fill(desired_.begin(), desired_.end(), border);
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = screen.at(row, column);
            desired_[index(screenTop_ + row - 1, screenLeft_ + column - 1)] =
                TermCell{cell.glyph, cell.foreground, cell.background, plain};
        }
    }
}

void Presenter::composeSizeNotice() {
    std::fill(desired_.begin(), desired_.end(), TermCell{' ', 7, 0, true});
    for (const NoticeLine& line : sizeNotice(size_.columns, size_.rows)) {
        for (std::size_t k = 0; k < line.text.size(); ++k) {
            desired_[index(line.row, line.column + static_cast<int>(k))].glyph =
                static_cast<std::uint8_t>(line.text[k]);
        }
    }
}

// Brings desired_ up to `screen` and, when `list` is set, lists in changed_
// the cells that differ from what the terminal shows.
void Presenter::collectChanges(const ScreenBuffer& screen, bool list) {
    const bool fullScreen = size_.rows >= kScreenRows && size_.columns >= kScreenColumns;
    changed_.clear();
    const auto differs = [this](std::size_t i) { return !known_[i] || !looksSame(shown_[i], desired_[i]); };
    if (lastValid_ && fullScreen && screen.border == last_.border) {
        const bool plain = profile_.colorMode == ColorMode::Monochrome;
        for (int row = 1; row <= kScreenRows; ++row) {
            const Cell* now = &screen.at(row, 1);
            Cell* was = &last_.at(row, 1);
            if (std::memcmp(now, was, sizeof(Cell) * kScreenColumns) == 0) continue;
            // A key changes a few cells of a row: only the span from its
            // first change to its last is looked at cell by cell.
            const int first = firstDifference(now, was);
            const int last = lastDifference(now, was);
            for (int column = first + 1; column <= last + 1; ++column) {
                // A cell as it was last time is shown as it is wanted.
                const Cell& cell = now[column - 1];
                if (cell == was[column - 1]) continue;
                const std::size_t i = index(screenTop_ + row - 1, screenLeft_ + column - 1);
                desired_[i] = TermCell{cell.glyph, cell.foreground, cell.background, plain};
                if (differs(i)) changed_.push_back(static_cast<std::uint32_t>(i));
            }
            // Only the span that differs needs copying: the rest is the same.
            std::memcpy(was + first, now + first, sizeof(Cell) * static_cast<std::size_t>(last - first + 1));
        }
        return;
    }
    compose(screen);
    for (std::size_t i = 0; i < desired_.size() && list; ++i) {
        if (differs(i)) changed_.push_back(static_cast<std::uint32_t>(i));
    }
    if (fullScreen) {
        last_ = screen;
        lastValid_ = true;
    }
}


std::string Presenter::render(const ScreenBuffer& screen, TerminalSize size) {
    std::string frame;
    render(screen, size, frame);
    return frame;
}

void Presenter::render(const ScreenBuffer& screen, TerminalSize size, std::string& frame) {
    frame.clear();
    if (size != size_ || desired_.empty()) resize(size);
    if (desired_.empty()) return;
    // With nothing on the terminal known, erasing it all first is the way.
    if (profile_.eraseInColour && nothingKnown_) {
        nothingKnown_ = false;
        collectChanges(screen, false);
        paintAfterErase(frame);
        if (profile_.synchronizedOutput) synchronize(frame);
        return;
    }
    nothingKnown_ = false;
    collectChanges(screen, true);
    if (changed_.empty()) return;

    paintChanges(frame);
    if (profile_.synchronizedOutput) synchronize(frame);
}

}  // namespace quorl