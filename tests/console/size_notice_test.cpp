// Where the 80x25 screen stands on a display of any size from 80x25 up,
// the one rule the presenter and the Windows console's cells both place it
// by; and the notice on a display too small for it.
#include <gtest/gtest.h>

#include "size_notice.h"

namespace quorl {
namespace {

TEST(ScreenOrigin, CentredTheOddCellBelowAndToTheRight) {
    struct Case {
        int columns;
        int rows;
        int row;
        int column;
    };
    const Case cases[] = {
        {80, 25, 1, 1}, {81, 26, 1, 1}, {82, 27, 2, 2}, {100, 30, 3, 11}, {101, 31, 4, 11}, {1024, 320, 148, 473},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        const ScreenOrigin origin = screenOrigin(c.columns, c.rows);
        EXPECT_EQ(origin.row, c.row);
        EXPECT_EQ(origin.column, c.column);
    }
}

TEST(SizeNotice, TwoCentredLinesCutToTheDisplay) {
    const std::vector<NoticeLine> notice = sizeNotice(60, 20);
    ASSERT_EQ(notice.size(), 2U);
    EXPECT_EQ(notice[0].row, 10);
    EXPECT_EQ(notice[0].text, "This program needs a terminal of 80x25.");
    EXPECT_EQ(notice[0].column, (60 - 39) / 2 + 1);
    EXPECT_EQ(notice[1].text, "This one is 60x20.");
    const std::vector<NoticeLine> narrow = sizeNotice(10, 1);
    ASSERT_EQ(narrow.size(), 1U);
    EXPECT_EQ(narrow[0].text, "This progr");
    EXPECT_EQ(narrow[0].column, 1);
    EXPECT_TRUE(sizeNotice(0, 0).empty());
}

}  // namespace
}  // namespace quorl
