// The colour tables every other test takes as they are, held here to the
// rules they come from: the VGA's sixteen text colours, and the 256-colour
// entries nearest to them.
#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "vga_palette.h"

namespace quorl {
namespace {

// Blue, green and red at two thirds for bits 0 to 2, a third more on every
// channel for bit 3; colour 6 is brown, its green halved.
TEST(VgaPalette, FollowsTheRgbiRule) {
    for (int pc = 0; pc < 16; ++pc) {
        const int extra = (pc & 8) != 0 ? 0x55 : 0;
        const int red = ((pc & 4) != 0 ? 0xAA : 0) + extra;
        const int green = pc == 6 ? 0x55 : ((pc & 2) != 0 ? 0xAA : 0) + extra;
        const int blue = ((pc & 1) != 0 ? 0xAA : 0) + extra;
        const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pc)];
        EXPECT_EQ(rgb.red, red) << "colour " << pc;
        EXPECT_EQ(rgb.green, green) << "colour " << pc;
        EXPECT_EQ(rgb.blue, blue) << "colour " << pc;
    }
}

// The fixed entries of an xterm-style 256-colour palette, 16 to 255: a
// 6x6x6 cube, then a ramp of 24 greys.
Rgb entryOf(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    const auto level = [](int step) { return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
    const int cube = index - 16;
    return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

TEST(VgaPalette, EachColourHasTheNearestOf256) {
    for (int pc = 0; pc < 16; ++pc) {
        const Rgb& want = kVgaPalette[static_cast<std::size_t>(pc)];
        int nearest = 0;
        int best = std::numeric_limits<int>::max();
        for (int index = 16; index < 256; ++index) {
            const Rgb entry = entryOf(index);
            const int dr = entry.red - want.red;
            const int dg = entry.green - want.green;
            const int db = entry.blue - want.blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best) {
                best = distance;
                nearest = index;
            }
        }
        EXPECT_EQ(kNearest256[static_cast<std::size_t>(pc)], nearest) << "colour " << pc;
    }
}

}  // namespace
}  // namespace quorl
