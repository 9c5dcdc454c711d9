// The PgUp/PgDn step, chosen from four sizes in a ring with Ins and Del;
// the legend digits on both foot rows show the size in force.
#include <string>

#include "screen_layout.h"
#include "viewer.h"

namespace quorl {

void Viewer::initJumpSize() {
    constexpr const char* kLabels[] = {"08", "16", "32", "64"};
    for (std::size_t i = 0; i < jumpLabels.size(); ++i) jumpLabels[i] = kLabels[i];
    jumpIndex = 2;
    jumpSize = 32;
}

void Viewer::changeJumpSize() {
    if (jumpDirection == "+") {
        jumpIndex += 1;
        if (jumpIndex > 3) jumpIndex = 0;
    } else {
        jumpIndex -= 1;
        if (jumpIndex < 0) jumpIndex = 3;
    }
    const std::string& label = jumpLabels[static_cast<std::size_t>(jumpIndex)];
    jumpSize = std::stoi(label);
    if (colour()) console_.setColors(14, 0);
    console_.moveCursor(layout::kLegendTopRow, layout::kJumpDigitsColumn);
    console_.writeText(label);
    console_.moveCursor(layout::kLegendBottomRow, layout::kJumpDigitsColumn);
    console_.writeText(label);
    if (colour()) console_.setColors(14, 1);
}

}  // namespace quorl
