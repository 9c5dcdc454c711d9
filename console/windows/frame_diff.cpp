/*
 * Walks two cell grids row by row and gathers the differing cells into runs, each within a single
 * row.
 */
#include "frame_diff.h"

namespace quorl {
namespace {

bool same(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

std::vector<CellRun> changedRuns(const std::vector<CHAR_INFO>& shown, const std::vector<CHAR_INFO>& wanted,
                                 int columns, int maxGap) {
    std::vector<CellRun> runs;
    if (columns <= 0) return runs;
    // Grids of different sizes, as with an empty `shown`, cannot be compared, so every cell counts
    // as changed.
    const bool known = shown.size() == wanted.size();
    const int rows = static_cast<int>(wanted.size()) / columns;
    for (int row = 0; row < rows; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        bool open = false;
        for (int column = 0; column < columns; ++column) {
            const std::size_t i = base + static_cast<std::size_t>(column);
            if (known && same(shown[i], wanted[i])) continue;
            // With maxGap 8, changes at columns 3 and 12 join, since 12 - 3 - 1 = 8; at 3 and 13
            // they stay two runs.
            if (open && column - runs.back().last - 1 <= maxGap) {
                runs.back().last = column;
            } else {
                runs.push_back(CellRun{row, column, column});
                open = true;
            }
        }
    }
    return runs;
}

}  // namespace quorl
