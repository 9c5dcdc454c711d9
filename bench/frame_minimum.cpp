/*
 * Searches for the cheapest byte sequence that turns one 25 by 80 screen into another, among the
 * row orders and steps it tries. The entry point at the end turns both screens into grids of looks
 * and compares two plans: painting only the cells that differ, and erasing the whole screen first.
 * For each plan the cells to paint are listed row by row, in several row orders where the rows are
 * few, and a shortest path search (Dijkstra) runs over states of cursor, pen, cells painted and
 * erase in force. The best cost so far is passed on as a limit, so later searches stop as soon as
 * they cannot win.
 */
#include "frame_minimum.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <queue>
#include <set>
#include <unordered_map>
#include <vector>

namespace quorl::bench {
namespace {

using test::ScreenModel;

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Stands for no way at all. A quarter of the largest value leaves room to add ordinary costs to it
// without wrapping round to a small number.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;
// Rewriting more cells than this costs more than any movement.
constexpr int kLongestRewrite = 8;

std::size_t digits(int n) { return std::to_string(n).size(); }
std::size_t count(int n) { return n > 1 ? digits(n) : 0; }  // CSI n X, left out where 1
// The length of a CSI sequence with one count: ESC, the bracket and the final letter, plus the
// digits unless the count is 1. A count of 1 costs 3, a count of 12 costs 5.
std::size_t counted(int n) { return 3 + count(n); }

// CUP with its defaults left out. Row 12, column 40 takes 8 bytes, while row 1, column 40 takes 6,
// since the row goes but the semicolon before the column must stay.
std::size_t absoluteCost(int row, int column) {
    if (row == 1 && column == 1) return 3;
    if (column == 1) return 3 + digits(row);
    return 4 + (row == 1 ? 0 : digits(row)) + digits(column);
}

// Line feeds are a byte a row, so they win for short ways down: 3 rows cost 3 that way against 4
// for CUD, and from 5 rows on CUD is shorter. There is no one-byte step up, so going up costs at
// least 3.
std::size_t verticalCost(int fromRow, int toRow) {
    const int down = toRow - fromRow;
    if (down > 0) return std::min<std::size_t>(static_cast<std::size_t>(down), counted(down));
    if (down < 0) return counted(-down);
    return 0;
}

// The least of the ways along a row. From column 10 to 3, CHA and CUB take 4 bytes each, CR then
// CUF 5 and backspaces 7, so the result is 4. From 80 to 79 a single backspace does it for 1.
std::size_t horizontalCost(int fromColumn, int toColumn) {
    const int right = toColumn - fromColumn;
    if (right == 0) return 0;
    if (toColumn == 1) return 1;  // CR
    std::size_t cost = 3 + digits(toColumn);                 // CHA
    cost = std::min(cost, counted(std::abs(right)));          // CUF, CUB
    if (right < 0) cost = std::min<std::size_t>(cost, static_cast<std::size_t>(-right));  // backspaces
    return std::min(cost, 1 + counted(toColumn - 1));         // CR, CUF
}

// What is known of the cursor. With known false the row and column mean nothing; with certain
// false the row holds but the column may not be relied on.
struct Cursor {
    bool known = false;
    int row = 1;
    int column = 1;
    bool certain = true;
};

// Relative movement needs a known start. With nothing known only the absolute position is left;
// with the row alone known, the vertical part still counts but the column must be set afresh, by
// CR, CHA, or CR then CUF.
std::size_t moveCost(const Cursor& from, int row, int column) {
    std::size_t cost = absoluteCost(row, column);
    if (!from.known) return cost;
    if (from.certain) return std::min(cost, verticalCost(from.row, row) + horizontalCost(from.column, column));
    const std::size_t across = column == 1 ? 1 : std::min(3 + digits(column), 1 + counted(column - 1));
    return std::min(cost, verticalCost(from.row, row) + across);
}

// What a cell shows, in a form where equality means looking the same: two blanks on one background
// are equal whatever their foregrounds were.
struct Look {
    std::string glyph;
    std::string foreground;  // empty for a blank: its foreground never shows
    std::string background;
    bool operator==(const Look&) const = default;
};

Look lookOf(const ScreenModel::Cell& cell) {
    if (cell.glyph == " ") return Look{" ", "", cell.background};
    return Look{cell.glyph, cell.foreground, cell.background};
}

struct Pen {
    std::string foreground;
    std::string background;
    bool operator==(const Pen&) const = default;
    bool operator<(const Pen& o) const {
        return std::tie(foreground, background) < std::tie(o.foreground, o.background);
    }
};

// A blank asks only for the right background, so a pen of any foreground draws it.
bool draws(const Pen& pen, const Look& look) {
    return pen.background == look.background && (look.foreground.empty() || pen.foreground == look.foreground);
}

std::size_t parameterLength(const std::string& colour, bool background) {
    if (colour == "default") return 2;  // 39, 49
    if (colour.starts_with("16:")) return std::stoi(colour.substr(3)) < 8 || !background ? 2 : 3;
    // The prefix "256:" or "rgb:" is 4 characters and gives way to the 5 of "38;5;" or "38;2;",
    // and the commas become semicolons one for one. So "256:17" costs 5 + 6 - 4 = 7, the length of
    // 38;5;17.
    return 5 + colour.size() - 4;  // 38;5;n or 38;2;r;g;b
}

// Only the colours that change are paid for. Changing both to basic colours, as in CSI 31;44 m,
// costs 3 + 2 + 2 and 1 for the semicolon, 8 in all; going to both defaults costs 3 whatever the
// pen was.
std::size_t sgrCost(const Pen& from, const Pen& to) {
    if (from == to) return 0;
    if (to.foreground == "default" && to.background == "default") return 3;  // CSI m
    const bool foreground = from.foreground != to.foreground;
    const bool background = from.background != to.background;
    std::size_t cost = 3;
    if (foreground) cost += parameterLength(to.foreground, false);
    if (background) cost += parameterLength(to.background, true);
    if (foreground && background) ++cost;
    return cost;
}

struct Target {
    int row;
    int column;
};

// One frame's search: the cells to paint in the order given, from a start.
// Looks and pens are numbered so that comparing them is cheap.
class Search {
public:
    // Builds all the tables the search reads. The needed grid is held by reference and must
    // outlive this object. The caller puts the starting pen first in the list, since run is given
    // pens by their number here.
    Search(const std::vector<std::vector<Look>>& shown, const std::vector<std::vector<Look>>& wanted,
           const std::vector<std::vector<bool>>& needed, MinimumCapabilities can, std::vector<Pen> pens)
        : needed_(needed), can_(can), pens_(std::move(pens)) {
        for (const Pen& pen : pens_) {
            if (std::find(backgrounds_.begin(), backgrounds_.end(), pen.background) == backgrounds_.end()) {
                backgrounds_.push_back(pen.background);
            }
        }
        for (std::size_t p = 0; p < pens_.size(); ++p) {
            penBackground_.push_back(static_cast<std::size_t>(
                std::find(backgrounds_.begin(), backgrounds_.end(), pens_[p].background) - backgrounds_.begin()));
        }
        // Each background gets its blank look here even if no cell wants one, so that the erase
        // steps can look it up by the pen's background.
        for (const std::string& background : backgrounds_) blankOf_.push_back(idOf(Look{" ", "", background}));
        const auto cells = static_cast<std::size_t>(kRows * kColumns);
        shown_.assign(cells, 0);
        wanted_.assign(cells, 0);
        for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(kColumns); ++c) {
                shown_[r * static_cast<std::size_t>(kColumns) + c] = idOf(shown[r][c]);
                wanted_[r * static_cast<std::size_t>(kColumns) + c] = idOf(wanted[r][c]);
            }
        }
        // Indexed by the pen left, then the pen taken: the two directions can differ in cost, as a
        // return to both defaults takes 3 bytes.
        sgr_.assign(pens_.size() * pens_.size(), 0);
        for (std::size_t p = 0; p < pens_.size(); ++p) {
            for (std::size_t q = 0; q < pens_.size(); ++q) sgr_[p * pens_.size() + q] = sgrCost(pens_[p], pens_[q]);
        }
        // The row length of this table is the number of looks, so it can be filled only after
        // every look has its number, and no look may be added later.
        draws_.assign(pens_.size() * looks_.size(), false);
        for (std::size_t p = 0; p < pens_.size(); ++p) {
            for (std::size_t l = 0; l < looks_.size(); ++l) draws_[p * looks_.size() + l] = draws(pens_[p], looks_[l]);
        }
    }

    // kNever where no path costs less than `limit`.
    std::size_t run(const std::vector<Target>& order, Cursor cursor, std::size_t pen, std::size_t limit) {
        // Dijkstra's algorithm: states leave the queue in order of cost, so the first one with
        // nothing left to paint is the cheapest. The order is kept by pointer for this call alone;
        // best_ and the queue are cleared because their keys count cells in that order.
        order_ = &order;
        best_.clear();
        queue_ = {};
        push(State{0, cursor, pen, 0, 0, 0}, 0);
        while (!queue_.empty()) {
            const auto [cost, key] = queue_.top();
            queue_.pop();
            // Costs only grow from here, so once the cheapest open state reaches the limit no
            // other can beat it.
            if (cost >= limit) return kNever;
            // A state reached again more cheaply is queued a second time; its older, dearer entry
            // is dropped here.
            if (best_[key] < cost) continue;
            const State s = unpack(key);
            if (s.next == order.size()) return cost;
            expand(s, cost);
        }
        return kNever;
    }

private:
    // All that the cost of the remaining work depends on. Cells before next are done, and an erase
    // in force means that erasedRow holds blanks in erasedBackground up to erasedTo, except where
    // cells were painted since.
    struct State {
        std::size_t next;  // the first cell of the order not yet painted
        Cursor cursor;
        std::size_t pen;
        int erasedRow;  // 0: no erase in force
        int erasedTo;
        std::size_t erasedBackground;
    };

    // Packs a state into one key, with a fixed width for each field: 5 bits hold a row up to 25, 7
    // a column up to 80, 8 the pen and 6 the background, which leaves 24 for next. A value too
    // wide for its field would spill into the one above. An unknown cursor is stored as zeros, so
    // all such cursors share one key.
    static std::uint64_t pack(const State& s) {
        std::uint64_t k = s.next;
        k = k << 1 | (s.cursor.known ? 1U : 0U);
        k = k << 5 | static_cast<std::uint64_t>(s.cursor.known ? s.cursor.row : 0);
        k = k << 7 | static_cast<std::uint64_t>(s.cursor.known ? s.cursor.column : 0);
        k = k << 1 | (s.cursor.certain ? 1U : 0U);
        k = k << 8 | s.pen;
        k = k << 5 | static_cast<std::uint64_t>(s.erasedRow);
        k = k << 7 | static_cast<std::uint64_t>(s.erasedTo);
        k = k << 6 | s.erasedBackground;
        return k;
    }
    // Takes the fields off from the low end, in the reverse order of pack; a change of a width or
    // of the order must be made in both.
    static State unpack(std::uint64_t k) {
        State s{};
        s.erasedBackground = k & 63U;
        k >>= 6;
        s.erasedTo = static_cast<int>(k & 127U);
        k >>= 7;
        s.erasedRow = static_cast<int>(k & 31U);
        k >>= 5;
        s.pen = k & 255U;
        k >>= 8;
        s.cursor.certain = (k & 1U) != 0;
        k >>= 1;
        s.cursor.column = static_cast<int>(k & 127U);
        k >>= 7;
        s.cursor.row = static_cast<int>(k & 31U);
        k >>= 5;
        s.cursor.known = (k & 1U) != 0;
        k >>= 1;
        s.next = k;
        // The zeros stored for an unknown cursor are turned back into the starting values of
        // Cursor.
        if (!s.cursor.known) {
            s.cursor.row = 1;
            s.cursor.column = 1;
        }
        return s;
    }

    // Returns the number of a look, adding it at its first use, so that equal looks have equal
    // numbers and the search compares integers instead of strings.
    std::size_t idOf(const Look& look) {
        for (std::size_t l = 0; l < looks_.size(); ++l) {
            if (looks_[l] == look) return l;
        }
        looks_.push_back(look);
        return looks_.size() - 1;
    }

    void push(State s, std::size_t cost) {
        const std::vector<Target>& order = *order_;
        // The order finishes one row before the next, so an erase is of no more use once the next
        // cell lies in another row. Forgetting it lets states that differ only in a spent erase
        // fall together and keeps the search small.
        if (s.next < order.size() && s.erasedRow != 0 && s.erasedRow != order[s.next].row) {
            s.erasedRow = 0;
            s.erasedTo = 0;
            s.erasedBackground = 0;
        }
        const std::uint64_t key = pack(s);
        const auto [found, inserted] = best_.try_emplace(key, cost);
        // A state goes on the queue again only if this way to it is strictly cheaper; steps that
        // cost nothing therefore cannot go round for ever.
        if (!inserted) {
            if (found->second <= cost) return;
            found->second = cost;
        }
        queue_.emplace(cost, key);
    }

    [[nodiscard]] std::size_t wanted(int row, int column) const {
        return wanted_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(kColumns) + static_cast<std::size_t>(column - 1)];
    }
    [[nodiscard]] std::size_t shown(int row, int column) const {
        return shown_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(kColumns) + static_cast<std::size_t>(column - 1)];
    }
    [[nodiscard]] bool isNeeded(int row, int column) const {
        return needed_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    [[nodiscard]] bool penDraws(std::size_t pen, std::size_t look) const { return draws_[pen * looks_.size() + look]; }

    // Queues the states one step away from this one: a pen change, a move, a cell rewritten on the
    // way, the next cell painted with or without a repeat, or an erase. Each step changes little,
    // and the search joins them into whole outputs.
    void expand(const State& s, std::size_t cost) {
        const Target t = (*order_)[s.next];
        const std::size_t look = wanted(t.row, t.column);
        const std::size_t glyphBytes = looks_[look].glyph.size();
        // Erased already as it must look.
        if (s.erasedRow == t.row && t.column <= s.erasedTo && look == blankOf_[s.erasedBackground]) {
            // The cell is passed over at no cost and with the cursor where it was. No other step
            // is tried, since none could be cheaper than nothing.
            State n = s;
            ++n.next;
            push(n, cost);
            return;
        }
        // A pen change, for the cell, a cell just before it, or an erase.
        for (std::size_t q = 0; q < pens_.size(); ++q) {
            if (q == s.pen || !usefulPen(q, t)) continue;
            State n = s;
            n.pen = q;
            push(n, cost + sgr_[s.pen * pens_.size() + q]);
        }
        // An uncertain column does not count as being there, even if the numbers agree; a move
        // must settle it first.
        const bool atTarget = s.cursor.known && s.cursor.certain && s.cursor.row == t.row && s.cursor.column == t.column;
        // A move to the cell or a little before it.
        for (int column = std::max(1, t.column - kLongestRewrite); column <= t.column; ++column) {
            // Starting a little early can pay. From column 40 of a row to column 3, the cheapest
            // direct move costs 4, but CR and two one-byte characters written again cost 3.
            if (s.cursor.known && s.cursor.certain && s.cursor.row == t.row && s.cursor.column == column) continue;
            State n = s;
            n.cursor = Cursor{true, t.row, column, true};
            push(n, cost + moveCost(s.cursor, t.row, column));
        }
        // An unchanged (or already painted) cell before it written again.
        if (s.cursor.known && s.cursor.certain && s.cursor.row == t.row && s.cursor.column < t.column) {
            // Cells to the left of the target in its row are either unchanged or painted by now,
            // because a row's cells are listed from left to right. Writing the wanted look again
            // leaves them right and moves the cursor on by one, if the pen held can draw it.
            const std::size_t over = wanted(t.row, s.cursor.column);
            if (penDraws(s.pen, over)) {
                State n = s;
                ++n.cursor.column;
                push(n, cost + looks_[over].glyph.size());
            }
        }
        if (!atTarget) return;
        // The cell written, and repeated over the like cells after it.
        if (penDraws(s.pen, look)) {
            State n = s;
            ++n.next;
            // After a write in column 80 the cursor stays on that column, but terminals differ in
            // how they count it, so it is marked uncertain and the next move must set the column
            // anew.
            n.cursor = Cursor{true, t.row, std::min(t.column + 1, kColumns), t.column < kColumns};
            push(n, cost + glyphBytes);
            const std::string& glyph = looks_[look].glyph;
            const bool repeatable = can_.repeat && glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
            std::size_t covered = s.next + 1;
            // Tries each length of repeat, since a shorter one may leave the cursor better placed.
            // Ten equal one-byte cells cost 1 for the character and 4 for a REP of 9, so 5 instead
            // of 10.
            for (int k = 1; repeatable && t.column + k <= kColumns && wanted(t.row, t.column + k) == look; ++k) {
                // A repeat may run over cells that already look right; only those on the list
                // advance the count. They are the very next ones in the order, so counting them is
                // enough to find where to go on.
                if (isNeeded(t.row, t.column + k)) ++covered;
                State r = s;
                r.next = covered;
                const int end = t.column + k;
                r.cursor = Cursor{true, t.row, std::min(end + 1, kColumns), end < kColumns};
                push(r, cost + glyphBytes + counted(k));
            }
        }
        // Blanks in the pen's background erased from here: over cells that
        // are such blanks or are still to be painted.
        if (can_.characters || can_.erase) {
            // An erase leaves the pen's background, so the blanks it can make are those of the pen
            // now held; another colour needs a pen change first.
            const std::size_t background = penBackground_[s.pen];
            const std::size_t blank = blankOf_[background];
            int column = t.column;
            bool helps = false;
            for (; column <= kColumns; ++column) {
                const bool toPaint = isNeeded(t.row, column);
                // An unlisted cell that is not this blank would be spoiled with nothing to paint
                // it back, so no erase may reach it. A listed cell that wants something else may
                // be erased, as its turn to be painted is still to come.
                if (!toPaint && shown(t.row, column) != blank) break;
                if (toPaint && wanted(t.row, column) == blank) {
                    helps = true;
                    // Erasing to a cell inside a run of such blanks is never
                    // shorter than to its end: the rest would cost a byte
                    // each, the longer count a digit at most.
                    const bool runEnds = column == kColumns || wanted(t.row, column + 1) != blank ||
                                         !isNeeded(t.row, column + 1);
                    if (can_.characters && runEnds) {
                        // Neither next nor the cursor moves: the blanks covered are passed over
                        // for nothing when their turn comes. ECH over 20 cells costs 5 bytes,
                        // where writing them as spaces would cost 20.
                        State n = s;
                        n.erasedRow = t.row;
                        n.erasedTo = column;
                        n.erasedBackground = background;
                        push(n, cost + counted(column - t.column + 1));
                    }
                }
            }
            // The column is past the last only if the loop met no cell that forbids the erase, so
            // EL may clear the rest of the row, for 3 bytes whatever its length.
            if (can_.erase && helps && column > kColumns) {
                State n = s;
                n.erasedRow = t.row;
                n.erasedTo = kColumns;
                n.erasedBackground = background;
                push(n, cost + 3);
            }
        }
    }

    // Keeps the search from trying every pen at every cell. A pen is worth taking here only if it
    // draws the target or a cell close before it, or if its background suits a blank still to be
    // made further along the row. The reach to the left must match that of the moves in expand.
    [[nodiscard]] bool usefulPen(std::size_t pen, const Target& t) const {
        for (int column = std::max(1, t.column - kLongestRewrite); column <= t.column; ++column) {
            if (penDraws(pen, wanted(t.row, column))) return true;
        }
        const std::size_t blank = blankOf_[penBackground_[pen]];
        for (int column = t.column; column <= kColumns; ++column) {
            if (wanted(t.row, column) == blank && isNeeded(t.row, column)) return true;
        }
        return false;
    }

    const std::vector<std::vector<bool>>& needed_;
    MinimumCapabilities can_;
    std::vector<Pen> pens_;
    std::vector<std::string> backgrounds_;
    std::vector<std::size_t> penBackground_;
    std::vector<Look> looks_;
    std::vector<std::size_t> blankOf_;  // per background
    std::vector<std::size_t> shown_;
    std::vector<std::size_t> wanted_;
    std::vector<std::size_t> sgr_;
    std::vector<bool> draws_;
    // Points at the caller's list and is valid only while run is at work.
    const std::vector<Target>* order_ = nullptr;
    // The least cost found so far for each packed state.
    std::unordered_map<std::uint64_t, std::size_t> best_;
    using Entry = std::pair<std::size_t, std::uint64_t>;
    // The comparison is turned round so that the cheapest entry is on top; the cost comes first in
    // the pair for that reason.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
};

// The least over the orders of rows tried, from `shown`.
// kNever where none costs less than `limit`.
std::size_t leastOverOrders(const std::vector<std::vector<Look>>& shown, const std::vector<std::vector<Look>>& wanted,
                            MinimumCapabilities can, const Cursor& cursor, const Pen& pen, std::size_t limit) {
    // Marks the cells that differ and gathers the colours they need. The starting pen's own
    // colours are included, so that one half of it can be kept while the other changes.
    std::vector<std::vector<bool>> needed(kRows, std::vector<bool>(kColumns, false));
    std::vector<int> rows;
    std::set<std::string> foregrounds{pen.foreground};
    std::set<std::string> backgrounds{pen.background};
    for (int row = 1; row <= kRows; ++row) {
        bool any = false;
        for (int column = 1; column <= kColumns; ++column) {
            const auto r = static_cast<std::size_t>(row - 1);
            const auto c = static_cast<std::size_t>(column - 1);
            if (shown[r][c] == wanted[r][c]) continue;
            needed[r][c] = true;
            any = true;
            if (!wanted[r][c].foreground.empty()) foregrounds.insert(wanted[r][c].foreground);
            backgrounds.insert(wanted[r][c].background);
        }
        if (any) rows.push_back(row);
    }
    if (rows.empty()) return 0;
    // Every pairing of the gathered colours is a pen, even one that no glyph wants, because blanks
    // can be drawn with any foreground. Three foregrounds and two backgrounds give six pens. The
    // starting pen goes first, and the searches below start from number 0.
    std::vector<Pen> pens{pen};
    for (const std::string& f : foregrounds) {
        for (const std::string& b : backgrounds) {
            if (!(Pen{f, b} == pen)) pens.push_back(Pen{f, b});
        }
    }
    Search search(shown, wanted, needed, can, pens);
    const auto orderOf = [&](const std::vector<int>& rowOrder) {
        std::vector<Target> order;
        for (const int row : rowOrder) {
            for (int column = 1; column <= kColumns; ++column) {
                if (needed[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]) {
                    order.push_back(Target{row, column});
                }
            }
        }
        return order;
    };
    // Each order is searched with the best cost so far as its limit, so most of the work on a poor
    // order is cut short.
    std::size_t best = limit;
    constexpr std::size_t kMostRowsInEveryOrder = 6;
    constexpr std::size_t kMostRowsRotated = 8;
    // With more than 8 rows only the order from top to bottom is tried, as the number of orders
    // grows too fast.
    if (rows.size() > kMostRowsRotated) return search.run(orderOf(rows), cursor, 0, limit);
    if (rows.size() <= kMostRowsInEveryOrder) {
        // The rows were gathered in ascending order, which next_permutation needs to go through
        // all the orders; 6 rows make 720 searches.
        std::vector<int> permutation = rows;
        do {
            best = std::min(best, search.run(orderOf(permutation), cursor, 0, best));
        } while (std::next_permutation(permutation.begin(), permutation.end()));
    } else {
        for (std::size_t first = 0; first < rows.size(); ++first) {
            // For 7 or 8 rows, each row in turn comes first, followed by those below it and then
            // by those above. This suits a cursor that starts in the middle of the changes.
            std::vector<int> rotated(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
            rotated.insert(rotated.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
            best = std::min(best, search.run(orderOf(rotated), cursor, 0, best));
        }
    }
    // A search returns only costs below its limit, so a best that still equals the limit means
    // that nothing was found.
    return best == limit ? kNever : best;
}

}  // namespace

// Returns the cheaper of painting over the old screen and, where the terminal can erase, clearing
// it first. An empty cursorAt means that the cursor's place is unknown, so the first move must be
// absolute.
std::size_t exactMinimum(const ScreenModel& before, const ScreenModel& after, MinimumCapabilities can,
                         std::optional<CursorAt> cursorAt, const std::string& foreground,
                         const std::string& background) {
    std::vector<std::vector<Look>> shown(kRows, std::vector<Look>(kColumns));
    std::vector<std::vector<Look>> wanted(kRows, std::vector<Look>(kColumns));
    std::set<std::string> blankBackgrounds;
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const auto r = static_cast<std::size_t>(row - 1);
            const auto c = static_cast<std::size_t>(column - 1);
            const ScreenModel::Cell& was = before.at(row, column);
            // A cell nobody drew matches nothing.
            shown[r][c] = was.glyph == ScreenModel::kUnpainted ? Look{was.glyph, "", ""} : lookOf(was);
            wanted[r][c] = lookOf(after.at(row, column));
            if (wanted[r][c].glyph == " ") blankBackgrounds.insert(wanted[r][c].background);
        }
    }
    Cursor cursor;
    if (cursorAt) cursor = Cursor{true, cursorAt->row, cursorAt->column, cursorAt->columnCertain};
    const Pen pen{foreground, background};
    // The whole screen erased first, in each blank's background, the pen's
    // foreground kept or set to the first glyph's. Whichever way is likely
    // the shorter is tried first, to bound the search of the other: the
    // erase for a large change.
    std::size_t changes = 0;
    for (std::size_t r = 0; r < shown.size(); ++r) {
        for (std::size_t c = 0; c < shown[r].size(); ++c) changes += shown[r][c] == wanted[r][c] ? 0 : 1;
    }
    // A quarter of the screen, 500 of the 2000 cells, counts as large. The plan of painting over
    // is then put off until the erase has given a limit.
    const bool large = changes * 4 >= static_cast<std::size_t>(kRows * kColumns);
    std::size_t best = large ? kNever : leastOverOrders(shown, wanted, can, cursor, pen, kNever);
    if (can.erase) {
        // The foreground kept, or that of the first glyph on the screen.
        std::set<std::string> foregrounds{foreground};
        // Stops at the first glyph whose foreground differs from the pen's, so at most two
        // foregrounds are tried for each background.
        for (std::size_t k = 0; k < static_cast<std::size_t>(kRows * kColumns) && foregrounds.size() == 1; ++k) {
            const Look& look = wanted[k / static_cast<std::size_t>(kColumns)][k % static_cast<std::size_t>(kColumns)];
            if (!look.foreground.empty() && look.foreground != foreground) foregrounds.insert(look.foreground);
        }
        for (const std::string& erased : blankBackgrounds) {
            const std::vector<std::vector<Look>> blank(kRows, std::vector<Look>(kColumns, Look{" ", "", erased}));
            for (const std::string& f : foregrounds) {
                const Pen eraser{f, erased};
                // The erase takes its colour from the pen, so the SGR comes before it and is paid
                // here. The cursor stays where it was through ED, which is why the search below
                // starts from the same one.
                const std::size_t first = sgrCost(pen, eraser) + 4;  // CSI 2 J
                // This check also keeps the subtraction below from wrapping round, as best is then
                // greater than first.
                if (first >= best) continue;
                const std::size_t rest = leastOverOrders(blank, wanted, can, cursor, eraser, best - first);
                // The rest came in below best - first, so the sum is an improvement and needs no
                // comparison.
                if (rest != kNever) best = first + rest;
            }
        }
    }
    if (large) best = std::min(best, leastOverOrders(shown, wanted, can, cursor, pen, best));
    return best;
    return best;
}

}  // namespace quorl::bench
