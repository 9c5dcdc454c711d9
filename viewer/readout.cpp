// Row 20: the node address in decimal or hexadecimal, and the toggle
// between the two that also renames the F1 entry of the legend.
#include "screen_layout.h"
#include "viewer.h"

namespace quorl {
namespace {
constexpr const char* kDecimal = "Decimal";
constexpr const char* kHex = "  Hex  ";
}  // namespace

void Viewer::drawNodeAddressLine() {
    if (colour()) console_.setColors(14, 1);
    console_.moveCursor(layout::kReadoutRow, layout::kReadoutColumn);
    console_.writeText(" Node Address (");
    console_.writeText(readoutMode);
    console_.writeText(") = ");
    console_.writeNumber(nodeAddress);
}

void Viewer::showReadoutMode() {
    console_.moveCursor(layout::kReadoutRow, layout::kReadoutModeColumn);
    console_.writeText(readoutMode);
}

void Viewer::showReadout() {
    console_.moveCursor(layout::kReadoutRow, layout::kReadoutValueColumn);
    // The trailing blanks wipe out what a longer earlier value left.
    if (readoutMode == kDecimal) {
        console_.writeText(TextConsole::formatFixed3(nodeAddress));
        console_.writeText(" ");
    } else if (readoutMode == kHex) {
        console_.writeText(TextConsole::hexText(nodeAddress));
        console_.writeText("   ");
    }
}

void Viewer::toggleReadout() {
    readoutMode = readoutMode == kDecimal ? kHex : kDecimal;
    console_.moveCursor(layout::kLegendBottomRow, layout::kLegendModeColumn);
    if (colour()) console_.setColors(14, 0);
    // The legend names the mode that F1 switches to.
    console_.writeText(readoutMode == kDecimal ? kHex : kDecimal);
    if (colour()) console_.setColors(14, 1);
}

}  // namespace quorl
