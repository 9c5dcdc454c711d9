// The box glyph's width from the cursor's column before and after it was
// written, as one table: one cell, two, and what tells nothing.
#include <gtest/gtest.h>

#include <optional>

#include "glyph_width.h"

namespace quorl {
namespace {

TEST(GlyphWidth, FromTheCursorsColumnBeforeAndAfter) {
    struct Case {
        const char* label;
        COORD before;
        COORD after;
        std::optional<bool> fits;
    };
    const Case cases[] = {
        {"one cell, at the start of a row", {0, 5}, {1, 5}, true},
        {"one cell, after a prompt", {12, 40}, {13, 40}, true},
        {"two cells (a CJK system, Windows Terminal drawing it wide)", {0, 5}, {2, 5}, false},
        {"two cells, after a prompt", {12, 40}, {14, 40}, false},
        {"more than two: not one", {0, 5}, {3, 5}, false},
        {"the cursor did not move: nothing written", {4, 5}, {4, 5}, std::nullopt},
        {"the cursor on the next row: wrapped", {79, 5}, {1, 6}, std::nullopt},
        {"the cursor back: nothing to tell", {4, 5}, {0, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(boxGlyphFits(c.before, c.after), c.fits);
    }
}

}  // namespace
}  // namespace quorl
