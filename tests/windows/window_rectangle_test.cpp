// The window handed back with a new colour table: the console host reads
// the rectangle as exclusive of its last row and column, so what goes back
// is one more on the right and at the bottom than was read, wherever the
// window stands in its buffer.
#include <gtest/gtest.h>

#include "window_rectangle.h"

namespace quorl {
namespace {

TEST(WindowRectangle, HandedBackOneCellLargerThanRead) {
    struct Case {
        const char* label;
        SMALL_RECT read;
        SMALL_RECT handedBack;
    };
    const Case cases[] = {
        {"80x25 at the top of its buffer", {0, 0, 79, 24}, {0, 0, 80, 25}},
        {"120x30 scrolled down a long buffer", {0, 270, 119, 299}, {0, 270, 120, 300}},
        {"scrolled right, text not wrapped", {15, 3, 94, 27}, {15, 3, 95, 28}},
        {"one cell", {0, 0, 0, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SMALL_RECT got = windowToHandBack(c.read);
        EXPECT_TRUE(sameWindow(got, c.handedBack))
            << got.Left << "," << got.Top << "," << got.Right << "," << got.Bottom;
        // Read back as the host reads it (exclusive), it is the window read.
        EXPECT_EQ(got.Right - got.Left, c.read.Right - c.read.Left + 1);
        EXPECT_EQ(got.Bottom - got.Top, c.read.Bottom - c.read.Top + 1);
    }
}

}  // namespace
}  // namespace quorl
