#include "frame_lower_bound.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace quorl::bench {
namespace {

using test::ScreenModel;

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;

std::size_t digits(int n) { return std::to_string(n).size(); }

// The count in CSI n X, left out where it is 1.
std::size_t count(int n) { return n > 1 ? digits(n) : 0; }

struct Look {
    std::string glyph;
    std::string foreground;  // empty for a blank, whose foreground never shows
    std::string background;
    bool operator<(const Look& o) const {
        return std::tie(glyph, foreground, background) < std::tie(o.glyph, o.foreground, o.background);
    }
    bool operator==(const Look&) const = default;
};

Look lookOf(const ScreenModel::Cell& cell) {
    if (cell.glyph == " ") return Look{" ", "", cell.background};
    return Look{cell.glyph, cell.foreground, cell.background};
}

// The SGR parameter that sets a colour, as the model names it.
std::size_t parameterLength(const std::string& colour, bool background) {
    if (colour == "default") return 2;  // 39, 49
    if (colour.starts_with("16:")) {
        const int n = std::stoi(colour.substr(3));
        return n < 8 || !background ? 2 : 3;  // 30..37, 90..97, 40..47, 100..107
    }
    if (colour.starts_with("256:")) return 5 + colour.size() - 4;  // 38;5;n
    // rgb:r,g,b -> 38;2;r;g;b
    return 5 + colour.size() - 4;
}

// The shortest SGR that takes pen `from` to one that draws `to`.
std::size_t sgrCost(const Pen& from, const Pen& to) {
    const bool background = from.background != to.background;
    const bool foreground = !to.foreground.empty() && !from.foreground.empty() && from.foreground != to.foreground;
    if (!background && !foreground) return 0;
    std::size_t cost = 3;
    if (foreground) cost += parameterLength(to.foreground, false);
    if (background) cost += parameterLength(to.background, true);
    if (foreground && background) cost += 1;
    // SGR 0 (or none) gives the default colours at once.
    if (to.background == "default" && (to.foreground.empty() || to.foreground == "default")) cost = std::min<std::size_t>(cost, 3);
    return cost;
}

// The shortest cursor movement: an absolute position, or a vertical move
// (line feeds, CUD, CUU) with a horizontal one (CR, backspaces, CUF, CUB,
// CHA, CR then CUF).
std::size_t absoluteCost(Position to) {
    if (to.row == 1 && to.column == 1) return 3;
    if (to.column == 1) return 3 + digits(to.row);
    return 4 + (to.row == 1 ? 0 : digits(to.row)) + digits(to.column);
}

std::size_t verticalCost(int fromRow, int toRow) {
    const int down = toRow - fromRow;
    if (down > 0) return std::min<std::size_t>(static_cast<std::size_t>(down), 3 + count(down));
    if (down < 0) return 3 + count(-down);
    return 0;
}

std::size_t horizontalCost(int fromColumn, int toColumn) {
    const int right = toColumn - fromColumn;
    if (right == 0) return 0;
    if (toColumn == 1) return 1;  // CR
    std::size_t cost = 3 + digits(toColumn);                    // CHA
    cost = std::min(cost, 3 + count(std::abs(right)));          // CUF, CUB
    if (right < 0) cost = std::min<std::size_t>(cost, static_cast<std::size_t>(-right));  // backspaces
    return std::min(cost, 1 + 3 + count(toColumn - 1));         // CR, CUF
}

std::size_t moveCost(Position from, Position to) {
    return std::min(absoluteCost(to), verticalCost(from.row, to.row) + horizontalCost(from.column, to.column));
}

// The cheapest set of edges by which every node is reached from the root,
// each node by one edge (Chu and Liu, Edmonds). An output reaches pens,
// and runs of cells, for the first time in some order, each from one met
// before it or from the start: such a tree, so it costs no less.
struct Edge {
    int from;
    int to;
    std::size_t cost;
};

std::size_t cheapestArborescence(int nodes, int root, std::vector<Edge> edges) {
    std::size_t total = 0;
    while (true) {
        std::vector<std::size_t> in(static_cast<std::size_t>(nodes), kNever);
        std::vector<int> parent(static_cast<std::size_t>(nodes), -1);
        for (const Edge& e : edges) {
            if (e.from != e.to && e.cost < in[static_cast<std::size_t>(e.to)]) {
                in[static_cast<std::size_t>(e.to)] = e.cost;
                parent[static_cast<std::size_t>(e.to)] = e.from;
            }
        }
        in[static_cast<std::size_t>(root)] = 0;
        for (int v = 0; v < nodes; ++v) {
            if (in[static_cast<std::size_t>(v)] == kNever) return kNever;
        }
        int cycles = 0;
        std::vector<int> id(static_cast<std::size_t>(nodes), -1);
        std::vector<int> seen(static_cast<std::size_t>(nodes), -1);
        for (int v = 0; v < nodes; ++v) {
            total += in[static_cast<std::size_t>(v)];
            int u = v;
            while (seen[static_cast<std::size_t>(u)] != v && id[static_cast<std::size_t>(u)] == -1 && u != root) {
                seen[static_cast<std::size_t>(u)] = v;
                u = parent[static_cast<std::size_t>(u)];
            }
            if (u != root && id[static_cast<std::size_t>(u)] == -1) {
                for (int x = parent[static_cast<std::size_t>(u)]; x != u; x = parent[static_cast<std::size_t>(x)]) {
                    id[static_cast<std::size_t>(x)] = cycles;
                }
                id[static_cast<std::size_t>(u)] = cycles++;
            }
        }
        if (cycles == 0) return total;
        for (int v = 0; v < nodes; ++v) {
            if (id[static_cast<std::size_t>(v)] == -1) id[static_cast<std::size_t>(v)] = cycles++;
        }
        std::vector<Edge> contracted;
        for (const Edge& e : edges) {
            const int from = id[static_cast<std::size_t>(e.from)];
            const int to = id[static_cast<std::size_t>(e.to)];
            if (from != to) contracted.push_back(Edge{from, to, e.cost - in[static_cast<std::size_t>(e.to)]});
        }
        edges = std::move(contracted);
        nodes = cycles;
        root = id[static_cast<std::size_t>(root)];
    }
}

// The cheapest order to meet every node once, starting at node 0, each
// step costing the edge between (Held and Karp). Between two pens met for
// the first time an output may hold others, but SGR costs obey the triangle
// inequality, so the direct step costs no more.
std::size_t cheapestPath(const std::vector<std::vector<std::size_t>>& cost) {
    const std::size_t n = cost.size() - 1;
    if (n == 0) return 0;
    const std::size_t sets = std::size_t{1} << n;
    std::vector<std::size_t> best(sets * n, kNever);
    for (std::size_t v = 0; v < n; ++v) best[(std::size_t{1} << v) * n + v] = cost[0][v + 1];
    for (std::size_t set = 1; set < sets; ++set) {
        for (std::size_t last = 0; last < n; ++last) {
            const std::size_t here = best[set * n + last];
            if (here == kNever || (set & (std::size_t{1} << last)) == 0) continue;
            for (std::size_t next = 0; next < n; ++next) {
                if ((set & (std::size_t{1} << next)) != 0) continue;
                const std::size_t to = (set | (std::size_t{1} << next)) * n + next;
                best[to] = std::min(best[to], here + cost[last + 1][next + 1]);
            }
        }
    }
    return *std::min_element(best.begin() + static_cast<std::ptrdiff_t>((sets - 1) * n), best.end());
}

// A run of cells in a row that must be written.
struct Run {
    int row;
    int first;
    int last;
};

class LowerBound {
public:
    LowerBound(const ScreenModel& before, const ScreenModel& after, Capabilities can, std::optional<Position> cursor,
               bool columnCertain, Pen pen)
        : before_(before), after_(after), can_(can), cursor_(cursor), columnCertain_(columnCertain),
          pen_(std::move(pen)) {}

    // The least over erasing the whole screen last in each blank's colour,
    // or not at all.
    [[nodiscard]] std::size_t bytes() const {
        std::size_t best = bound(std::nullopt);
        if (!can_.erase) return best;
        std::set<std::string> backgrounds;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                if (after_.at(row, column).glyph == " ") backgrounds.insert(after_.at(row, column).background);
            }
        }
        for (const std::string& background : backgrounds) best = std::min(best, bound(background));
        return best;
    }

private:
    [[nodiscard]] bool needed(int row, int column, const std::optional<std::string>& erased) const {
        const Look wanted = lookOf(after_.at(row, column));
        if (erased) return !(wanted == Look{" ", "", *erased});
        const ScreenModel::Cell& shown = before_.at(row, column);
        return shown.glyph == ScreenModel::kUnpainted || !(lookOf(shown) == wanted);
    }

    [[nodiscard]] std::size_t bound(const std::optional<std::string>& erased) const {
        std::vector<Run> runs;
        std::set<Look> looks;
        std::size_t characters = 0;
        for (int row = 1; row <= 25; ++row) {
            std::map<Look, int> perLook;
            for (int column = 1; column <= 80; ++column) {
                if (!needed(row, column, erased)) continue;
                const Look look = lookOf(after_.at(row, column));
                ++perLook[look];
                looks.insert(look);
                if (!runs.empty() && runs.back().row == row && runs.back().last == column - 1) {
                    runs.back().last = column;
                } else {
                    runs.push_back(Run{row, column, column});
                }
            }
            for (const auto& [look, n] : perLook) characters += lookCost(look, n);
        }
        std::size_t total = characters + penCost(looks, erased) + reachCost(runs);
        if (erased) total += 3;  // CSI J from the top left corner at the least
        return total;
    }

    // n cells of one look in one row.
    [[nodiscard]] std::size_t lookCost(const Look& look, int n) const {
        const auto all = static_cast<std::size_t>(n) * look.glyph.size();
        if (look.glyph == " ") return can_.erase || can_.characters || can_.repeat ? std::min<std::size_t>(all, 3) : all;
        if (can_.repeat && look.glyph.size() == 1) return std::min(all, 3 + count(n - 1));
        return all;
    }

    // Each look not drawn by the pen held at the start is put on the pen by
    // an SGR from a pen held before.
    [[nodiscard]] std::size_t penCost(std::set<Look> looks, const std::optional<std::string>& erased) const {
        if (erased) looks.insert(Look{" ", "", *erased});
        // A blank's look comes free with any glyph's on the same background.
        std::set<std::string> glyphBackgrounds;
        for (const Look& look : looks) {
            if (look.glyph != " ") glyphBackgrounds.insert(look.background);
        }
        std::set<Pen> distinct;
        for (const Look& look : looks) {
            if (look.glyph == " " && glyphBackgrounds.contains(look.background)) continue;
            distinct.insert(Pen{look.foreground, look.background});
        }
        std::vector<Pen> pens{pen_};
        pens.insert(pens.end(), distinct.begin(), distinct.end());
        constexpr std::size_t kMostPensInOrder = 16;
        if (pens.size() <= kMostPensInOrder + 1) {
            std::vector<std::vector<std::size_t>> cost(pens.size(), std::vector<std::size_t>(pens.size(), 0));
            for (std::size_t i = 0; i < pens.size(); ++i) {
                for (std::size_t j = 0; j < pens.size(); ++j) cost[i][j] = sgrCost(pens[i], pens[j]);
            }
            return cheapestPath(cost);
        }
        std::vector<Edge> edges;
        for (std::size_t i = 0; i < pens.size(); ++i) {
            for (std::size_t j = 1; j < pens.size(); ++j) {
                if (i != j) edges.push_back(Edge{static_cast<int>(i), static_cast<int>(j), sgrCost(pens[i], pens[j])});
            }
        }
        return cheapestArborescence(static_cast<int>(pens.size()), 0, edges);
    }

    // Each run is reached from the start or from a run reached before, by
    // the cheapest way the cursor can go: moves, and writes of one cell each
    // (a byte at least), with the cells after a run that share its last look
    // free where a REP of that character runs on over them.
    [[nodiscard]] std::size_t reachCost(const std::vector<Run>& runs) const {
        // Node 0 is the start, node g + 1 the run g.
        std::vector<Edge> edges;
        std::vector<std::size_t> start(kCells, kNever);
        for (int i = 0; i < kCells; ++i) {
            const Position at = positionOf(i);
            std::size_t cost = absoluteCost(at);
            if (cursor_ && columnCertain_) {
                cost = moveCost(*cursor_, at);
            } else if (cursor_) {
                // The row alone is known: a column is set by CHA or from CR.
                const std::size_t column = at.column == 1 ? 1 : std::min(3 + digits(at.column), 1 + horizontalCost(1, at.column));
                cost = std::min(cost, verticalCost(cursor_->row, at.row) + column);
            }
            start[static_cast<std::size_t>(i)] = cost;
        }
        const auto addEdges = [&](int from, const std::vector<std::size_t>& initial) {
            const std::vector<std::size_t> distance = shortestPaths(initial);
            for (std::size_t g = 0; g < runs.size(); ++g) {
                if (static_cast<int>(g + 1) == from) continue;
                std::size_t cheapest = kNever;
                for (int column = runs[g].first; column <= runs[g].last; ++column) {
                    cheapest = std::min(cheapest, distance[static_cast<std::size_t>(indexOf(runs[g].row, column))]);
                }
                edges.push_back(Edge{from, static_cast<int>(g + 1), cheapest});
            }
        };
        addEdges(0, start);
        for (std::size_t p = 0; p < runs.size(); ++p) {
            const Run& run = runs[p];
            // Leaving a run from inside it, not from just after it, costs a
            // byte more: a move back within it, or a return to finish it;
            // unless its last cell is a blank an erase could have left.
            std::vector<std::size_t> initial(kCells, kNever);
            const bool erasable = after_.at(run.row, run.last).glyph == " " && (can_.erase || can_.characters);
            for (int column = run.first; column <= std::min(run.last + 1, 80); ++column) {
                const bool after = column == run.last + 1 || (column == 80 && run.last == 80);
                initial[static_cast<std::size_t>(indexOf(run.row, column))] = after || erasable ? 0 : 1;
            }
            const Look look = lookOf(after_.at(run.row, run.last));
            if (can_.repeat && look.glyph.size() == 1) {
                for (int column = run.last + 1; column < 80 && lookOf(after_.at(run.row, column)) == look; ++column) {
                    initial[static_cast<std::size_t>(indexOf(run.row, column + 1))] = 0;
                }
            }
            addEdges(static_cast<int>(p + 1), initial);
        }
        return cheapestArborescence(static_cast<int>(runs.size() + 1), 0, edges);
    }

    static constexpr int kCells = 25 * 80;
    static int indexOf(int row, int column) { return (row - 1) * 80 + (column - 1); }
    static Position positionOf(int i) { return Position{i / 80 + 1, i % 80 + 1}; }

    // The cheapest cost of reaching each position from the initial costs,
    // by moves and by writing one cell to the right. A move costs the least
    // of an absolute position and a vertical plus a horizontal part, so all
    // moves relax at once row by row and column by column; moves compose
    // into one, so relaxing moves and writes in turn settles in a few rounds.
    static std::vector<std::size_t> shortestPaths(std::vector<std::size_t> distance) {
        while (true) {
            bool changed = false;
            const std::size_t nearest = *std::min_element(distance.begin(), distance.end());
            // across[r][c]: the cheapest to stand in row r, column c, moving
            // only horizontally from a position reached in row r.
            std::vector<std::array<std::size_t, 81>> across(26);
            for (int row = 1; row <= 25; ++row) {
                for (int to = 1; to <= 80; ++to) {
                    std::size_t best = kNever;
                    for (int from = 1; from <= 80; ++from) {
                        const std::size_t d = distance[static_cast<std::size_t>(indexOf(row, from))];
                        if (d != kNever) best = std::min(best, d + horizontalCost(from, to));
                    }
                    across[static_cast<std::size_t>(row)][static_cast<std::size_t>(to)] = best;
                }
            }
            for (int i = 0; i < kCells; ++i) {
                const Position to = positionOf(i);
                std::size_t best = nearest == kNever ? kNever : nearest + absoluteCost(to);
                for (int row = 1; row <= 25; ++row) {
                    const std::size_t h = across[static_cast<std::size_t>(row)][static_cast<std::size_t>(to.column)];
                    if (h != kNever) best = std::min(best, h + verticalCost(row, to.row));
                }
                if (best < distance[static_cast<std::size_t>(i)]) {
                    distance[static_cast<std::size_t>(i)] = best;
                    changed = true;
                }
            }
            for (int i = 1; i < kCells; ++i) {
                if (positionOf(i).column == 1 || distance[static_cast<std::size_t>(i - 1)] == kNever) continue;
                if (distance[static_cast<std::size_t>(i - 1)] + 1 < distance[static_cast<std::size_t>(i)]) {
                    distance[static_cast<std::size_t>(i)] = distance[static_cast<std::size_t>(i - 1)] + 1;
                    changed = true;
                }
            }
            if (!changed) return distance;
        }
    }

    const ScreenModel& before_;
    const ScreenModel& after_;
    Capabilities can_;
    std::optional<Position> cursor_;
    bool columnCertain_;
    Pen pen_;
};

}  // namespace

std::size_t lowerBound(const ScreenModel& before, const ScreenModel& after, Capabilities can,
                       std::optional<Position> cursor, bool columnCertain, const Pen& pen) {
    return LowerBound(before, after, can, cursor, columnCertain, pen).bytes();
}

}  // namespace quorl::bench
