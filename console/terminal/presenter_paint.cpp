// The cheapest way to paint what changed: the presenter's half that, given
// the cells that differ from what the terminal shows, tries the ways of
// painting them (each run written, repeated or erased; a row erased in one
// colour and painted over; the rows in another order; the whole screen
// erased first) and sends the shortest, with the cheapest cursor movements
// and colour changes throughout. presenter.cpp decides what changed.
#include "presenter.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>

#include "terminal_encoding.h"

namespace quorl {

void Presenter::snapshot(std::span<const std::size_t> rowStarts, Snapshot& saved) const {
    // Copied into the buffers kept from frame to frame, sized (not cleared
    // and regrown) so that cells are not constructed only to be overwritten.
    saved.rowStarts.assign(rowStarts.begin(), rowStarts.end());
    const auto width = static_cast<std::size_t>(area_.columns);
    saved.shown.resize(rowStarts.size() * width);
    saved.known.resize(rowStarts.size() * width);
    saved.pen = pen_;
    saved.cursor = cursor_;
    for (std::size_t n = 0; n < rowStarts.size(); ++n) {
        const std::size_t length = width - rowStarts[n] % width;  // to the row's end
        std::copy_n(shown_.data() + rowStarts[n], length, saved.shown.data() + n * width);
        std::copy_n(known_.data() + rowStarts[n], length, saved.known.data() + n * width);
    }
}

void Presenter::restore(const Snapshot& saved) {
    const auto width = static_cast<std::size_t>(area_.columns);
    for (std::size_t n = 0; n < saved.rowStarts.size(); ++n) {
        const std::size_t length = width - saved.rowStarts[n] % width;
        std::copy_n(saved.shown.data() + n * width, length, shown_.data() + saved.rowStarts[n]);
        std::copy_n(saved.known.data() + n * width, length, known_.data() + saved.rowStarts[n]);
    }
    pen_ = saved.pen;
    cursor_ = saved.cursor;
}

bool Presenter::penDraws(const PenState& pen, const TermCell& cell) const {
    if (!pen.known || pen.plain != cell.plain) return false;
    if (cell.plain) return true;
    return pen.background == cell.background && (cell.glyph == ' ' || pen.foreground == cell.foreground);
}

bool Presenter::repeatable(const TermCell& cell) const {
    // REP repeats ASCII only: tmux repeats something else after UTF-8.
    const std::string& bytes = glyphBytes_[cell.glyph];
    return profile_.repeatCharacter && bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80;
}

// The length of what moveTo sends; `rewrite` is set where that is the
// unchanged cells in between written again rather than a movement, `plan`
// to the movement otherwise.
std::size_t Presenter::moveLength(int row, int column, bool& rewrite, CursorMovement& plan) const {
    rewrite = false;
    if (cursor_.known && cursor_.columnKnown && row == cursor_.row && column == cursor_.column) return 0;
    plan = planCursorMovement(cursor_, row, column);
    const std::size_t move = plan.length;
    if (cursor_.known && cursor_.columnKnown && row == cursor_.row && column > cursor_.column) {
        // Rewriting the unchanged cells in between can be shorter than any
        // movement.
        std::size_t length = 0;
        bool possible = true;
        for (int c = cursor_.column; c < column && possible && length < move; ++c) {
            const std::size_t i = index(row, c);
            possible = known_[i] && penDraws(pen_, shown_[i]);
            length += glyphBytes_[shown_[i].glyph].size();
        }
        if (possible && length < move) {
            rewrite = true;
            return length;
        }
    }
    return move;
}

void Presenter::moveTo(std::string& out, int row, int column) {
    bool rewrite = false;
    CursorMovement plan;
    if (moveLength(row, column, rewrite, plan) != 0) spellMove(out, row, column, rewrite, plan);
}

// Sends what moveLength measured.
void Presenter::spellMove(std::string& out, int row, int column, bool rewrite, const CursorMovement& plan) {
    if (rewrite) {
        for (int c = cursor_.column; c < column; ++c) out += glyphBytes_[shown_[index(row, c)].glyph];
    } else {
        cursorMovement(plan, cursor_, row, column, out);
    }
    cursor_ = CursorState{true, row, column, true};
}

// Moves to (row, column) and sets the pen for `cell`; or, where shorter,
// moves to a column a little before it, sets the pen, and writes the
// unchanged cells in between again with it (a blank or two on the same
// background, say, after a move straight down). The ways are weighed by
// their lengths; only the shortest is spelled out.
void Presenter::moveAndSetPen(std::string& out, int row, int column, const TermCell& cell, const TermCell* next) {
    // The pen's bytes are spelled once, here, and sent below whichever way
    // wins: the movement does not change what the pen needs.
    penBytes_.clear();
    const ColourEncoding::Change pen = penChange(cell, next, &penBytes_);
    bool rewrite = false;
    CursorMovement plan;
    const std::size_t move = moveLength(row, column, rewrite, plan);
    std::size_t best = move + pen.length;
    int bestFrom = column;
    constexpr int kLongestRewrite = 4;
    if (cursor_.known && cursor_.columnKnown && cursor_.row != row) {
        for (int from = std::max(area_.left, column - kLongestRewrite); from < column; ++from) {
            std::size_t length = cursorMovementLength(cursor_, row, from) + pen.length;
            bool possible = true;
            for (int c = from; c < column && possible && length < best; ++c) {
                const std::size_t i = index(row, c);
                possible = known_[i] && penDraws(pen.after, shown_[i]);
                length += glyphBytes_[shown_[i].glyph].size();
            }
            if (possible && length < best) {
                best = length;
                bestFrom = from;
            }
        }
    }
    [[maybe_unused]] const std::size_t before = out.size();
    if (bestFrom == column) {
        if (move != 0) spellMove(out, row, column, rewrite, plan);
    } else {
        cursorMovement(cursor_, row, bestFrom, out);
    }
    out += penBytes_;
    pen_ = pen.after;
    for (int c = bestFrom; c < column; ++c) out += glyphBytes_[shown_[index(row, c)].glyph];
    // The lengths weighed must be those of the bytes sent, or a longer way
    // could win; the tests run with this check.
    assert(out.size() - before == best);
    cursor_ = CursorState{true, row, column, true};
}

std::size_t Presenter::gapCost(int row, int from, int to) const {
    // The cells in between look like the run they are part of, which the pen
    // draws: rewriting them is the alternative to moving.
    if (from == to) return 0;
    const std::size_t rewrite = static_cast<std::size_t>(to - from) * glyphBytes_[desired_[index(row, from)].glyph].size();
    return std::min(rewrite, cursorMovementLength(CursorState{true, row, from, true}, row, to));
}

// The first of cells[from...] that a pen drawing `cell` would not draw as it
// is (blanks on its background come with it), for setPen to look ahead to.
const Presenter::TermCell* Presenter::nextDrawn(const std::vector<std::uint32_t>& cells, std::size_t from,
                                                const TermCell& cell) const {
    constexpr std::size_t kLookahead = 16;
    for (std::size_t k = from; k < cells.size() && k < from + kLookahead; ++k) {
        const TermCell& next = desired_[cells[k]];
        if (next.glyph != ' ' || next.plain != cell.plain || next.background != cell.background) return &next;
    }
    return nullptr;
}

// The pen change setPen makes for `cell`, its bytes appended to `out` when
// it is given.
ColourEncoding::Change Presenter::penChange(const TermCell& cell, const TermCell* next, std::string* out) const {
    if (penDraws(pen_, cell)) return {0, pen_};
    // A blank needs no foreground; but when the next cell drawn shares its
    // background and needs one, setting both now saves a second change.
    std::uint8_t wanted = cell.foreground;
    bool foreground = cell.glyph != ' ';
    if (!foreground && !cell.plain && next != nullptr && !next->plain && next->glyph != ' ' &&
        next->background == cell.background) {
        wanted = next->foreground;
        foreground = true;
    }
    return colours_.change(pen_, PenState{true, cell.plain, wanted, cell.background}, foreground, out);
}

void Presenter::setPen(std::string& out, const TermCell& cell, const TermCell* next) {
    pen_ = penChange(cell, next, &out).after;
}

void Presenter::wrote(int row, int lastColumn) {
    // With autowrap off the cursor sticks at the last column; its column
    // there differs between terminals, so it is forgotten.
    cursor_ = CursorState{true, row, lastColumn + 1, lastColumn < size_.columns};
}

// Paints cells[k] and the cells after it in its row that look the same
// (a run), then moves k past them. A run is written cell by cell, as one
// character and a REP, or, for blanks, erased with ECH or EL; whichever
// costs least counting the move to the next cell that changes, since an
// erase leaves the cursor where it was.
void Presenter::paintRun(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t& k,
                         std::size_t end) {
    const std::size_t first = cells[k];
    const int row = rowOf(first);
    const int column = columnOf(first);
    const TermCell cell = desired_[first];
    const int areaRight = area_.left + area_.columns - 1;
    int runEnd = column;
    while (runEnd < areaRight && looksSame(desired_[index(row, runEnd + 1)], cell)) ++runEnd;
    const std::size_t runEndIndex = index(row, runEnd);
    std::size_t last = k;
    while (last + 1 < end && cells[last + 1] <= runEndIndex) ++last;
    const int lastColumn = columnOf(cells[last]);
    const bool hasNext = last + 1 < cells.size();
    const int nextRow = hasNext ? rowOf(cells[last + 1]) : 0;
    const int nextColumn = hasNext ? columnOf(cells[last + 1]) : 0;

    moveAndSetPen(out, row, column, cell, nextDrawn(cells, last + 1, cell));

    const std::size_t glyphSize = glyphBytes_[cell.glyph].size();
    const auto thenTo = [&](const CursorState& from) {
        return hasNext ? cursorMovementLength(from, nextRow, nextColumn) : 0;
    };
    const CursorState afterWriting{true, row, lastColumn + 1, lastColumn < size_.columns};
    const CursorState afterErasing{true, row, column, true};

    enum class Way { Write, Repeat, EraseCharacters, EraseLine };
    Way way = Way::Write;
    std::size_t writeCost = glyphSize;
    for (std::size_t j = k + 1; j <= last; ++j) {
        writeCost += gapCost(row, columnOf(cells[j - 1]) + 1, columnOf(cells[j])) + glyphSize;
    }
    const std::size_t afterWrite = thenTo(afterWriting);
    std::size_t best = writeCost + afterWrite;
    const int count = lastColumn - column + 1;
    if (count > 1 && repeatable(cell)) {
        const std::size_t cost = glyphSize + countedLength(count - 1) + afterWrite;
        if (cost < best) {
            best = cost;
            way = Way::Repeat;
        }
    }
    if (cell.glyph == ' ') {
        const std::size_t rest = thenTo(afterErasing);
        if (profile_.eraseCharacters && countedLength(count) + rest < best) {
            best = countedLength(count) + rest;
            way = Way::EraseCharacters;
        }
        // EL reaches the terminal's last column, which the run must too.
        if (profile_.eraseInColour && runEnd == size_.columns && 3 + rest < best) {
            way = Way::EraseLine;
        }
    }

    const TermCell erased{' ', pen_.foreground, pen_.background, pen_.plain};
    const auto show = [this, row](int from, int to, const TermCell& shown) {
        for (int c = from; c <= to; ++c) {
            const std::size_t i = index(row, c);
            shown_[i] = shown;
            known_[i] = 1;
        }
    };
    switch (way) {
    case Way::Write:
        for (std::size_t j = k; j <= last; ++j) {
            const int c = columnOf(cells[j]);
            moveTo(out, row, c);
            out += glyphBytes_[cell.glyph];
            show(c, c, cell);
            wrote(row, c);
        }
        break;
    case Way::Repeat:
        out += glyphBytes_[cell.glyph];
        appendCounted(out, count - 1, 'b');
        show(column, lastColumn, cell);
        wrote(row, lastColumn);
        break;
    case Way::EraseCharacters:
        appendCounted(out, count, 'X');
        show(column, lastColumn, erased);
        break;
    case Way::EraseLine:
        out += "\x1b[K";
        show(column, runEnd, erased);
        break;
    }
    k = last + 1;
}

// Paints each of `ways` ways in turn from the same state (the rows that
// start at `rows`, the pen and the cursor) and keeps the shortest output
// with the state it left, the first of equal ones; paintWay(way, out, limit)
// paints one, or returns false where that way does not apply or once its
// output reaches `limit`, the length of the shortest so far, which it can
// then no longer beat.
template <typename PaintWay>
void Presenter::shortestWay(std::string& out, std::span<const std::size_t> rows, std::size_t ways,
                            PaintWay&& paintWay) {
    // Each level of nesting (the frame, its order of rows, a row) keeps its
    // own buffers from frame to frame; a deque leaves them where they are
    // as levels are added.
    if (trialDepth_ == trials_.size()) trials_.emplace_back();
    Trial& trial = trials_[trialDepth_];
    struct Level {
        std::size_t& depth;
        ~Level() { --depth; }
    } level{++trialDepth_};

    snapshot(rows, trial.before);
    bool found = false;
    bool chosenSaved = false;
    // The state the shortest way left is still the current one: it is kept
    // aside only if another way is painted after it.
    bool chosenIsCurrent = false;
    for (std::size_t way = 0; way < ways; ++way) {
        if (way > 0) {
            if (std::exchange(chosenIsCurrent, false)) {
                snapshot(trial.before.rowStarts, trial.chosen);
                chosenSaved = true;
            }
            restore(trial.before);
        }
        trial.tried.clear();
        if (!paintWay(way, trial.tried, found ? trial.best.size() : std::string::npos)) continue;
        if (!found || trial.tried.size() < trial.best.size()) {
            std::swap(trial.best, trial.tried);
            found = true;
            chosenIsCurrent = true;
        }
    }
    if (!chosenIsCurrent) restore(chosenSaved ? trial.chosen : trial.before);
    if (found) out += trial.best;
}

bool Presenter::paintWithin(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t limit) {
    for (std::size_t begin = 0; begin < cells.size();) {
        const int row = rowOf(cells[begin]);
        std::size_t end = begin + 1;
        while (end < cells.size() && rowOf(cells[end]) == row) ++end;
        paintRow(out, cells, begin, end);
        if (out.size() >= limit) return false;
        begin = end;
    }
    return true;
}

// Paints the cells [begin, end) of one row, cells[end] (if any) being the
// next to change after them. Where the row holds runs of blanks in one
// colour among cells of others (the gaps between the knobs, say), erasing
// from its first change in that colour and painting only the rest over it
// can be shorter: each way is tried and the shortest kept.
void Presenter::paintRow(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t begin,
                         std::size_t end) {
    const auto paintRuns = [&](std::string& into, std::size_t limit) {
        for (std::size_t k = begin; k < end;) {
            paintRun(into, cells, k, end);
            if (into.size() >= limit) return false;
        }
        return true;
    };
    constexpr std::size_t kFewestForErase = 4;
    if (!(profile_.eraseCharacters || profile_.eraseInColour) || end - begin < kFewestForErase) {
        static_cast<void>(paintRuns(out, std::string::npos));
        return;
    }
    // The two commonest blanks among the row's changes, of those that come
    // at least twice.
    BlankCounts blanks{};
    for (std::size_t k = begin; k < end; ++k) {
        const TermCell& cell = desired_[cells[k]];
        if (cell.glyph == ' ') ++blanks[BlankKind::of(cell).index];
    }
    std::array<std::optional<BlankKind>, 2> candidates;
    for (std::size_t b = 0; b < blanks.size(); ++b) {
        if (blanks[b] < 2) continue;
        const BlankKind kind{static_cast<std::uint8_t>(b)};
        if (!candidates[0] || blanks[b] > blanks[candidates[0]->index]) {
            candidates[1] = candidates[0];
            candidates[0] = kind;
        } else if (!candidates[1] || blanks[b] > blanks[candidates[1]->index]) {
            candidates[1] = kind;
        }
    }
    if (!candidates[0]) {
        static_cast<void>(paintRuns(out, std::string::npos));
        return;
    }

    const std::size_t firstChange = cells[begin];
    shortestWay(out, std::span<const std::size_t>(&firstChange, 1), 1 + candidates.size(),
                [&](std::size_t way, std::string& into, std::size_t limit) {
                    if (way == 0) return paintRuns(into, limit);
                    const std::optional<BlankKind>& blank = candidates[way - 1];
                    return blank && underpaint(into, cells, begin, end, blank->cell(), limit);
                });
}

// Erases the row in `blank` from its first change to its last change that
// is such a blank (or to its end), then paints what still differs; false
// when the terminal has no erase that fits.
bool Presenter::underpaint(std::string& out, const std::vector<std::uint32_t>& cells, std::size_t begin,
                           std::size_t end, const TermCell& blank, std::size_t limit) {
    const int row = rowOf(cells[begin]);
    const int first = columnOf(cells[begin]);
    const int areaRight = area_.left + area_.columns - 1;
    int last = first;
    for (std::size_t k = begin; k < end; ++k) {
        if (looksSame(desired_[cells[k]], blank)) last = columnOf(cells[k]);
    }
    // EL may go on to the end of the row where nothing beyond `last` would
    // be lost: every cell there changes anyway or is such a blank.
    bool toEnd = profile_.eraseInColour && areaRight == size_.columns;
    for (int c = last + 1; c <= areaRight && toEnd; ++c) {
        const std::size_t i = index(row, c);
        toEnd = looksSame(desired_[i], blank) || !known_[i] || !looksSame(shown_[i], desired_[i]);
    }
    const bool line = toEnd && (!profile_.eraseCharacters || 3 <= countedLength(last - first + 1));
    if (!line && !profile_.eraseCharacters) return false;

    // What is still to paint once the erase is done, then the next change
    // after this row, which the runs look ahead to.
    const int erasedTo = line ? areaRight : last;
    rowCells_.clear();
    for (int c = first; c <= areaRight; ++c) {
        const std::size_t i = index(row, c);
        const bool erased = c <= erasedTo;
        if (erased ? !looksSame(desired_[i], blank) : (!known_[i] || !looksSame(shown_[i], desired_[i]))) {
            rowCells_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const std::size_t paintCount = rowCells_.size();
    if (end < cells.size()) rowCells_.push_back(cells[end]);

    moveTo(out, row, first);
    setPen(out, blank, nextDrawn(rowCells_, 0, blank));
    if (line) {
        out += "\x1b[K";
    } else {
        appendCounted(out, last - first + 1, 'X');
    }
    const TermCell erasedCell{' ', pen_.foreground, pen_.background, pen_.plain};
    for (int c = first; c <= erasedTo; ++c) {
        shown_[index(row, c)] = erasedCell;
        known_[index(row, c)] = 1;
    }
    for (std::size_t k = 0; k < paintCount;) {
        if (out.size() >= limit) return false;
        paintRun(out, rowCells_, k, paintCount);
    }
    return out.size() < limit;
}

// A frame of a few rows is painted starting from whichever row makes it
// shortest, the rows after it following in order, then those before: the
// pen left by the last frame may suit a later row, or a row near the cursor.
void Presenter::paintInBestOrder(std::string& out) {
    constexpr std::size_t kMostRowsReordered = 8;
    std::vector<std::size_t>& starts = changedRowStarts_;
    starts.clear();
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        if (k == 0 || rowOf(changed_[k]) != rowOf(changed_[k - 1])) starts.push_back(k);
    }
    if (starts.size() < 2 || starts.size() > kMostRowsReordered) {
        static_cast<void>(paintWithin(out, changed_, std::string::npos));
        return;
    }

    std::vector<std::size_t>& rows = changedRows_;
    rows.clear();
    for (const std::size_t k : starts) rows.push_back(changed_[k]);
    shortestWay(out, rows, starts.size(), [&](std::size_t first, std::string& into, std::size_t limit) {
        if (first == 0) return paintWithin(into, changed_, limit);
        const auto split = changed_.begin() + static_cast<std::ptrdiff_t>(starts[first]);
        reordered_.assign(split, changed_.end());
        reordered_.insert(reordered_.end(), changed_.begin(), split);
        return paintWithin(into, reordered_, limit);
    });
}

Presenter::TermCell Presenter::commonBlank() const {
    BlankCounts blanks{};
    for (const TermCell& cell : desired_) {
        if (cell.glyph == ' ') ++blanks[BlankKind::of(cell).index];
    }
    const auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
    return BlankKind{static_cast<std::uint8_t>(most)}.cell();
}

// The screen erased in its commonest blank, then every cell that differs
// from that blank painted.
void Presenter::paintAfterErase(std::string& out) {
    const TermCell blank = commonBlank();
    changed_.clear();
    for (std::size_t i = 0; i < desired_.size(); ++i) {
        if (!looksSame(desired_[i], blank)) changed_.push_back(static_cast<std::uint32_t>(i));
    }
    setPen(out, blank, nextDrawn(changed_, 0, blank));
    out += "\x1b[2J";
    std::fill(shown_.begin(), shown_.end(), TermCell{' ', pen_.foreground, pen_.background, pen_.plain});
    std::fill(known_.begin(), known_.end(), std::uint8_t{1});
    static_cast<void>(paintWithin(out, changed_, std::string::npos));
}


// When much changes, erasing everything first may cost less. Either way
// every cell ends looking as wanted, so the shadow fits both: only the pen
// and the cursor are kept for each.
void Presenter::paintChanges(std::string& out) {
    const bool eraseMayPay = profile_.eraseInColour && changed_.size() * 4 >= desired_.size();
    if (!eraseMayPay) {
        paintInBestOrder(out);
        return;
    }
    shortestWay(out, {}, 2, [&](std::size_t way, std::string& into, std::size_t) {
        if (way == 0) {
            paintInBestOrder(into);
        } else {
            paintAfterErase(into);
        }
        return true;
    });
}

}  // namespace quorl
