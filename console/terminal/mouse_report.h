// A mouse report as the terminal sends it, in the terminal's own cells
// (1-based, column and row as the terminal counts them, not yet placed on
// the 80x25 screen). The button code is the terminal's: bits 0-1 the button
// (0 left, 1 middle, 2 right; 3 a release in the legacy form), 4, 8 and 16
// Shift, Alt and Ctrl, 32 motion, 64 the wheel, 128 buttons past the third.
#pragma once

#include <cstdint>

namespace quorl {

struct MouseReport {
    enum class Form : std::uint8_t {
        Sgr,     // CSI < b ; x ; y M (press) or m (release), in decimal
        Legacy,  // CSI M and three bytes, each its number plus 32
    };

    Form form = Form::Sgr;
    int button = 0;
    int column = 0;
    int row = 0;
    bool release = false;

    static constexpr int kModifierBits = 4 | 8 | 16;

    // The left button going down, with or without Shift, Alt or Ctrl; no
    // motion, wheel or other button (a legacy release is button 3).
    [[nodiscard]] constexpr bool leftPress() const { return !release && (button & ~kModifierBits) == 0; }

    constexpr bool operator==(const MouseReport&) const = default;
};

}  // namespace quorl
