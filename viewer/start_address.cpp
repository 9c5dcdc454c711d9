// An address given before the start, shown as if the keys had stepped there
// from the start-up screen: the knobs drawn by renderSwitches, the readout
// in its three-character form and, for an address given in hexadecimal, the
// readout switched to hexadecimal as F1 would switch it.
#include "viewer.h"

namespace quorl {

void Viewer::startAtAddress(const StartAt& start) {
    nodeAddress = start.address;
    renderSwitches();
    if (start.hexadecimal) toggleReadout();
    showReadout();
}

}  // namespace quorl
