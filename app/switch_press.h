// Presses on the screen (a click, a tap) joined to the viewer: a press on a
// switch's cells flips that switch of the address shown, as the viewer's
// own keys, handled one after another before any key typed later.
#pragma once

#include "text_console.h"
#include "viewer.h"

namespace quorl {

// From now on, for as long as both live.
void flipSwitchesOnPress(TextConsole& console, const Viewer& viewer);

}  // namespace quorl
