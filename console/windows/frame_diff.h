// Which cells of the console window a frame must write: the runs of cells
// that differ from what the window shows, one run per stretch of a row.
// Runs a few unchanged cells apart become one, since one console call
// costs more than rewriting a few cells.
#pragma once

#include <windows.h>

#include <vector>

namespace quorl {

// Columns `first` to `last` of `row`, 0-based and inclusive, as the
// console's rectangles count them.
struct CellRun {
    int row;
    int first;
    int last;
    bool operator==(const CellRun&) const = default;
};

inline constexpr int kMaxRewrittenGap = 8;

// `shown` empty means nothing is known of the window: everything is written.
std::vector<CellRun> changedRuns(const std::vector<CHAR_INFO>& shown, const std::vector<CHAR_INFO>& wanted,
                                 int columns, int maxGap = kMaxRewrittenGap);

}  // namespace quorl
