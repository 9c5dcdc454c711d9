// Screens as text for golden comparisons: a glyph layer (25 rows of UTF-8)
// and a colour layer (the border, then per row 80 foreground and 80
// background hex digits). A mismatch names the rows that differ.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_buffer.h"

namespace quorl::test {

std::vector<std::string> glyphRows(const ScreenBuffer& screen);
std::vector<std::string> colourRows(const ScreenBuffer& screen);

// The lines of a file in the golden folder.
std::vector<std::string> goldenLines(const std::string& name);

::testing::AssertionResult sameRows(const std::vector<std::string>& expected,
                                    const std::vector<std::string>& actual);

}  // namespace quorl::test
