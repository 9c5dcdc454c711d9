// The knobs of the eight switches, drawn from the bits of the address: a 0
// bit puts the knob in the upper half of its body (up, on the side of the ON
// marker), a 1 bit in the lower half. Switch 1, the leftmost, shows bit 0.
#include "screen_layout.h"
#include "viewer.h"

namespace quorl {
namespace {

const std::string kKnobUp = "\xBA\xDF\xBA";      // upper row, 0 bit
const std::string kKnobEmpty = "\xBA \xBA";      // the half without the knob
const std::string kKnobDown = "\xBA\xDC\xBA";    // lower row, 1 bit

}  // namespace

void Viewer::renderSwitches() {
    if (colour()) console_.setColors(7, 0);
    knobPatterns = {kKnobUp, kKnobEmpty};

    switchBits.fill(0);
    int remaining = nodeAddress;
    for (int bit = 7; bit >= 1; --bit) {
        const int weight = 1 << bit;
        if (remaining >= weight) {
            switchBits[static_cast<std::size_t>(bit)] = remaining / weight;
            remaining -= weight;
        }
    }
    switchBits[0] = remaining;

    switchRow = layout::kUpperKnobRow;
    switchColumn = layout::kFirstBodyColumn;
    console_.moveCursor(switchRow, switchColumn);
    drawSwitchRow();

    knobPatterns = {kKnobEmpty, kKnobDown};
    switchRow = layout::kLowerKnobRow;
    switchColumn = layout::kFirstBodyColumn;
    console_.moveCursor(switchRow, switchColumn);
    drawSwitchRow();

    if (colour()) console_.setColors(14, 1);
}

void Viewer::drawSwitchRow() {
    console_.writeText(knobPatterns[static_cast<std::size_t>(switchBits[0])]);
    for (std::size_t bit = 1; bit < 8; ++bit) {
        switchColumn += layout::kBodySpacing;
        console_.moveCursor(switchRow, switchColumn);
        console_.writeText(knobPatterns[static_cast<std::size_t>(switchBits[bit])]);
    }
    console_.moveCursor(layout::kReadoutRow, layout::kReadoutValueColumn);
}

}  // namespace quorl
