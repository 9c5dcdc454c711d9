// The node address and its steps: every change wraps around inside 0..255
// with at most one correction, since no step is larger than 64, and ends by
// redrawing the switches.
#include "viewer.h"

namespace quorl {

void Viewer::stepUp() {
    nodeAddress += 1;
    if (nodeAddress > 255) nodeAddress = 0;
    renderSwitches();
}

void Viewer::stepDown() {
    nodeAddress -= 1;
    if (nodeAddress < 0) nodeAddress = 255;
    renderSwitches();
}

void Viewer::jumpUp() {
    nodeAddress += jumpSize;
    if (nodeAddress > 255) nodeAddress -= 256;
    renderSwitches();
}

void Viewer::jumpDown() {
    nodeAddress -= jumpSize;
    if (nodeAddress < 0) nodeAddress += 256;
    renderSwitches();
}

void Viewer::resetAddress() {
    nodeAddress = 0;
    renderSwitches();
}

}  // namespace quorl
