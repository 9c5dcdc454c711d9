// What a display too small for the 80x25 screen shows in its place: two
// lines naming the size needed and the size there is, centred. Every kind
// of display shows the same notice. Rows and columns are 1-based.
#pragma once

#include <string>
#include <vector>

namespace quorl {

struct NoticeLine {
    int row;
    int column;
    std::string text;  // ASCII, already cut to the display's width
};

// The lines for a display of `columns` x `rows`; none fall outside it.
std::vector<NoticeLine> sizeNotice(int columns, int rows);

}  // namespace quorl
