// Where the 80x25 screen stands on a display: centred on one large enough
// (the border colour around it), and on one too small, in its place, two
// lines naming the size needed and the size there is, centred. Every kind
// of display places them alike. Rows and columns are 1-based.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "key.h"

namespace quorl {

struct NoticeLine {
    int row;
    int column;
    std::string text;  // ASCII, already cut to the display's width
};

// The display's cell that shows the screen's first cell, on a display of at
// least 80x25: the cells left over are shared, the odd one going below and
// to the right.
struct ScreenOrigin {
    int row;
    int column;
};
ScreenOrigin screenOrigin(int columns, int rows);

// A press on the display's cell (row, column) as the press on the screen's
// cell shown there; nothing where the display shows the border or the size
// notice. Every front end reads its clicks and taps through this.
std::optional<Key> pressOnScreen(int columns, int rows, int row, int column);

// The lines for a display of `columns` x `rows`; none fall outside it.
std::vector<NoticeLine> sizeNotice(int columns, int rows);

}  // namespace quorl
