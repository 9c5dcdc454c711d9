#include "switch_press.h"

#include "switch_flip.h"

namespace quorl {

void flipSwitchesOnPress(TextConsole& console, const Viewer& viewer) {
    // Asked when the press's turn comes, so the address and jump size are
    // those the keys before it left.
    console.onPointerPress([&viewer](int row, int column) {
        return keysToFlip(switchAtCell(row, column), viewer.nodeAddress, viewer.jumpIndex);
    });
}

}  // namespace quorl
