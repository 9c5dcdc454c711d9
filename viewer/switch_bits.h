// Which way a switch stands for a node address: switch n (1..8) shows bit
// n-1, a 0 bit setting it up, on the side of the ON marker, a 1 bit down.
#pragma once

namespace quorl {

[[nodiscard]] constexpr bool switchIsOn(int address, int switchNumber) {
    return ((address >> (switchNumber - 1)) & 1) == 0;
}

}  // namespace quorl
