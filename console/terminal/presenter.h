// Turns the cell buffer into terminal output. It keeps a shadow of what the
// terminal shows and sends only the cells that differ, as one string for one
// write, choosing what costs fewest bytes: for each run of like cells,
// writing them, a character and a REP, or an erase (where the terminal is
// known to erase in colour); for each row, whether to erase a span in one
// colour and paint the rest over it; for a frame of a few rows, which row
// to start from; for a large change, whether to erase the whole screen
// first; and the cheapest cursor movements and colour changes throughout.
//
// A terminal of at least 80x25 shows the screen centred, every cell around
// it in the border colour; a smaller one shows a notice of the size needed.
// However large the terminal says it is, only an area of at most
// kMaxAreaRows x kMaxAreaColumns around the screen is kept and painted.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "screen_buffer.h"
#include "terminal.h"
#include "terminal_encoding.h"
#include "terminal_profile.h"

namespace quorl {

class Presenter {
public:
    // More than a large display shows in a small font; beyond it a
    // terminal's cells are left as they are, or painted by an erase of the
    // whole screen at no cost. At most a few MiB of cells are kept.
    static constexpr int kMaxAreaRows = 320;
    static constexpr int kMaxAreaColumns = 1024;

    explicit Presenter(const TerminalProfile& profile);

    // The bytes that take the terminal from what it shows to `screen`;
    // empty when nothing would change.
    std::string render(const ScreenBuffer& screen, TerminalSize size);
    // The same into `frame`, whose buffer a caller keeps from frame to frame
    // so that a key costs no allocation.
    void render(const ScreenBuffer& screen, TerminalSize size, std::string& frame);

    // What the terminal shows is unknown: the next render paints every cell.
    void invalidate();

    // From now on the ASCII stand-ins, every cell painted again: the
    // terminal draws the Unicode glyphs too wide.
    void drawAscii();

private:
    struct TermCell {
        std::uint8_t glyph = ' ';  // code page 437
        std::uint8_t foreground = 7;
        std::uint8_t background = 0;
        bool plain = false;  // the terminal's own default colours
    };
    // A blank as the erase-first ways count them: on one of the 16
    // backgrounds, or in the terminal's own colours (plain), which an erase
    // in either paints.
    struct BlankKind {
        static constexpr std::uint8_t kPlain = 16;
        static constexpr std::size_t kCount = 17;
        std::uint8_t index = 0;  // the background, or kPlain

        [[nodiscard]] static BlankKind of(const TermCell& cell) { return {cell.plain ? kPlain : cell.background}; }
        [[nodiscard]] TermCell cell() const {
            return index == kPlain ? TermCell{' ', 7, 0, true} : TermCell{' ', 7, index, false};
        }
    };
    using BlankCounts = std::array<std::size_t, BlankKind::kCount>;

    // The painted part of the terminal, in the terminal's 1-based rows and
    // columns.
    struct Area {
        int top = 1;
        int left = 1;
        int rows = 0;
        int columns = 0;
    };

    // What painting some rows can change: their cells in the shadow from
    // each row's first change to its end (no way of painting a row touches
    // the cells before its first change), the pen and the cursor; kept so
    // that ways of painting them can be tried.
    struct Snapshot {
        std::vector<std::size_t> rowStarts;  // each row's first change
        std::vector<TermCell> shown;
        std::vector<std::uint8_t> known;
        PenState pen;
        CursorState cursor;
    };

    // The buffers one level of shortestWay tries its ways in.
    struct Trial {
        Snapshot before;
        Snapshot chosen;
        std::string tried;
        std::string best;
    };

    void setGlyphs();
    void snapshot(std::span<const std::size_t> rowStarts, Snapshot& saved) const;
    void restore(const Snapshot& saved);
    // Appends to `out` the shortest output of the ways paintWay paints.
    template <typename PaintWay>
    void shortestWay(std::string& out, std::span<const std::size_t> rows, std::size_t ways, PaintWay&& paintWay);
    void resize(TerminalSize size);
    void compose(const ScreenBuffer& screen);
    void composeSizeNotice();
    void collectChanges(const ScreenBuffer& screen, bool list);
    // Paints `cells` into `out`, given up (false) once `out` holds `limit`
    // bytes.
    [[nodiscard]] bool paintWithin(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t limit);
    void paintChanges(std::string& out);
    void paintInBestOrder(std::string& out);
    void paintAfterErase(std::string& out);
    [[nodiscard]] TermCell commonBlank() const;
    void paintRow(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t begin, std::size_t end);
    [[nodiscard]] bool underpaint(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t begin,
                                  std::size_t end, const TermCell& blank, std::size_t limit);
    void paintRun(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t& k, std::size_t end);

    [[nodiscard]] static bool looksSame(const TermCell& a, const TermCell& b) {
        if (a.glyph != b.glyph || a.plain != b.plain) return false;
        if (a.plain) return true;
        // A blank shows only its background.
        return a.background == b.background && (a.glyph == ' ' || a.foreground == b.foreground);
    }
    [[nodiscard]] bool penDraws(const PenState& pen, const TermCell& cell) const;
    [[nodiscard]] bool repeatable(const TermCell& cell) const;
    [[nodiscard]] std::size_t moveLength(int row, int column, bool& rewrite, CursorMovement& plan) const;
    void moveTo(std::string& out, int row, int column);
    void spellMove(std::string& out, int row, int column, bool rewrite, const CursorMovement& plan);
    void moveAndSetPen(std::string& out, int row, int column, const TermCell& cell, const TermCell* next);
    [[nodiscard]] std::size_t gapCost(int row, int from, int to) const;
    [[nodiscard]] const TermCell* nextDrawn(const std::vector<std::uint32_t>& cells, std::size_t from,
                                            const TermCell& cell) const;
    [[nodiscard]] ColourEncoding::Change penChange(const TermCell& cell, const TermCell* next, std::string* out) const;
    void setPen(std::string& out, const TermCell& cell, const TermCell* next);
    void wrote(int row, int lastColumn);

    [[nodiscard]] std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row - area_.top) * static_cast<std::size_t>(area_.columns) +
               static_cast<std::size_t>(column - area_.left);
    }
    [[nodiscard]] int rowOf(std::size_t i) const {
        return area_.top + static_cast<int>(i / static_cast<std::size_t>(area_.columns));
    }
    [[nodiscard]] int columnOf(std::size_t i) const {
        return area_.left + static_cast<int>(i % static_cast<std::size_t>(area_.columns));
    }

    TerminalProfile profile_;
    std::array<std::string, 256> glyphBytes_;
    ColourEncoding colours_;

    TerminalSize size_{0, 0};
    Area area_;
    int screenTop_ = 1;  // where the 80x25 screen's first cell goes
    int screenLeft_ = 1;
    std::vector<TermCell> desired_;
    std::vector<TermCell> shown_;
    std::vector<std::uint8_t> known_;  // 1 where shown_ is what the terminal shows
    bool nothingKnown_ = true;  // no cell of known_ is set
    std::vector<std::uint32_t> changed_;  // cells this frame sends, in order
    std::vector<std::uint32_t> rowCells_;  // what is left of a row after erasing part of it
    std::vector<std::uint32_t> reordered_;  // changed_ from another row on
    std::vector<std::size_t> changedRowStarts_;  // where each row begins in changed_
    std::vector<std::size_t> changedRows_;  // the first change of each of those rows
    std::deque<Trial> trials_;  // one for each level of shortestWay
    std::string penBytes_;  // the pen change moveAndSetPen weighs, spelled
    std::size_t trialDepth_ = 0;
    // The screen the last render brought the terminal to; while it is valid
    // only the rows that differ from it are composed and compared.
    ScreenBuffer last_;
    bool lastValid_ = false;
    PenState pen_;
    CursorState cursor_;
};

}  // namespace quorl
