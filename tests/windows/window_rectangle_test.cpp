// The window handed back with a new colour table: the console host reads
// the rectangle as exclusive of its last row and column, so what goes back
// is one more on the right and at the bottom than was read, wherever the
// window stands in its buffer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

// A change of any one edge is another window: the height alone, above all,
// which a user's drag of the bottom edge changes.
TEST(WindowRectangle, SameWindowComparesEveryEdge) {
    const SMALL_RECT window{0, 0, 79, 24};
    EXPECT_TRUE(sameWindow(window, SMALL_RECT{0, 0, 79, 24}));
    EXPECT_FALSE(sameWindow(window, SMALL_RECT{1, 0, 79, 24})) << "left";
    EXPECT_FALSE(sameWindow(window, SMALL_RECT{0, 1, 79, 24})) << "top";
    EXPECT_FALSE(sameWindow(window, SMALL_RECT{0, 0, 78, 24})) << "right";
    EXPECT_FALSE(sameWindow(window, SMALL_RECT{0, 0, 79, 23})) << "bottom";
}

std::string text(const SMALL_RECT& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// The user's buffer at the start, and the window, buffer and cursor now.
TEST(WindowRectangle, TheWindowAsTheRunLeftItIsGivenBack) {
    struct Case {
        const char* label;
        UserBuffer atStart;
        UserBuffer now;
        COORD endOfRun;
        std::optional<SMALL_RECT> window;  // none: nothing to do
        COORD bufferBack;
    };
    const SMALL_RECT tall{0, 100, 119, 129};  // 120x30, well down a buffer of 9,001 rows
    const COORD wide{120, 9001};
    const UserBuffer found{tall, wide, {0, 110}};
    const Case cases[] = {
        {"untouched", found, found, {120, 30}, std::nullopt, wide},
        {"moved by the program's calls, the size kept", found, {{0, 99, 118, 128}, wide, {0, 110}}, {120, 30},
         SMALL_RECT{0, 100, 119, 129}, wide},
        {"a row short after the program's calls", found, {{0, 100, 119, 128}, wide, {0, 110}}, {120, 30},
         SMALL_RECT{0, 100, 119, 129}, wide},
        {"made shorter by the user", found, found, {120, 20}, SMALL_RECT{0, 100, 119, 119}, wide},
        {"made shorter, the cursor on the window's last row: moved down to it", {tall, wide, {0, 129}},
         {tall, wide, {0, 129}}, {120, 20}, SMALL_RECT{0, 110, 119, 129}, wide},
        {"made narrower, the buffer as wide as the window: the buffer narrows with it", found, found, {100, 30},
         SMALL_RECT{0, 100, 99, 129}, {100, 9001}},
        {"made narrower, the buffer wider than the window: it keeps its width", {tall, {200, 9001}, {0, 110}},
         {tall, {200, 9001}, {0, 110}}, {100, 30}, SMALL_RECT{0, 100, 99, 129}, {200, 9001}},
        {"asked again once narrowed, the text rewrapped below the window", found,
         {{0, 0, 99, 29}, {100, 9001}, {0, 140}}, {100, 30}, SMALL_RECT{0, 111, 99, 140}, {100, 9001}},
        {"made wider by the user: the buffer widens with it", found, found, {150, 30}, SMALL_RECT{0, 100, 149, 129},
         {150, 9001}},
        {"made wider, scrolled right to the buffer's edge: moved left into it", {{15, 3, 94, 27}, {100, 300}, {0, 10}},
         {{15, 3, 94, 27}, {100, 300}, {0, 10}}, {100, 25}, SMALL_RECT{0, 3, 99, 27}, {100, 300}},
        {"made taller at the end of a short buffer", {{0, 0, 79, 24}, {80, 30}, {0, 3}},
         {{0, 0, 79, 24}, {80, 30}, {0, 3}}, {80, 40}, SMALL_RECT{0, 0, 79, 39}, {80, 40}},
        {"made taller at the end of its buffer: moved up into it", {{0, 270, 79, 299}, {80, 300}, {0, 299}},
         {{0, 270, 79, 299}, {80, 300}, {0, 299}}, {80, 40}, SMALL_RECT{0, 260, 79, 299}, {80, 300}},
        {"the user's size already in force", found, {{0, 100, 119, 119}, wide, {0, 110}}, {120, 20}, std::nullopt,
         wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<WindowBack> back = windowToGiveBack(c.atStart, c.now, c.endOfRun);
        ASSERT_EQ(back.has_value(), c.window.has_value()) << (back ? text(back->window) : "");
        if (!back) continue;
        EXPECT_TRUE(sameWindow(back->window, *c.window)) << text(back->window);
        EXPECT_EQ(back->bufferSize.X, c.bufferBack.X);
        EXPECT_EQ(back->bufferSize.Y, c.bufferBack.Y);
    }
}

}  // namespace
}  // namespace quorl
