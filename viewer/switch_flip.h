// A switch flipped by hand (a click on it, a tap on the web page), said in
// the program's own keys: the keys that change the address by that
// switch's bit and leave the jump size as it was. The viewer hands the
// console this rule when it is made, so every press on a switch, in every
// front end, flips it as the keys would; the viewer then shows the new
// address as after any other handled key.
#pragma once

#include <vector>

#include "key.h"

namespace quorl {

// The switch that a press on a cell (1-based row and column) means, or 0.
// Only the panel's inside rows count, not its top and bottom lines; across,
// each switch takes its body's three columns and one column either side,
// so the eight targets meet and fill the inside from column 21 to 60 (of
// the two columns between neighbouring bodies, each goes to the nearer).
int switchAtCell(int row, int column);

// `switchNumber` 1..8 (switch n is bit n-1); `address` 0..255 as shown;
// `jumpIndex` 0..3 (8, 16, 32, 64), the jump size in force. Nothing for a
// number outside 1..8.
std::vector<Key> keysToFlip(int switchNumber, int address, int jumpIndex);

}  // namespace quorl
