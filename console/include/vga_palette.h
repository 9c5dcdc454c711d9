// The sixteen colours of the PC text palette as the VGA shows them, and the
// fixed entries of a 256-colour terminal that come nearest to them. Every
// output that shows colours exactly (a true-colour terminal, a console's
// colour table, a picture of the screen) takes them from here.
#pragma once

#include <array>
#include <cstdint>

namespace quorl {

struct Rgb {
    std::uint8_t red, green, blue;
};

inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

inline constexpr std::array<std::uint8_t, 16> kNearest256 = {16,  19,  34,  37,  124, 127, 130, 248,
                                                             240, 63,  83,  87,  203, 207, 227, 231};

}  // namespace quorl
