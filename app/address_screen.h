// The program's screen for a node address, as the viewer draws it with no
// display below it: the start-up screen, then the address as if stepped
// to. What --print draws from.
#pragma once

#include "command_line.h"
#include "screen_buffer.h"

namespace quorl {

// As a colour display shows it.
ScreenBuffer screenForAddress(const AddressArgument& address);

}  // namespace quorl
