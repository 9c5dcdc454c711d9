/*
 * Draws a parsed address as the viewer's start-up screen, keeping its base.
 */
#include "address_screen.h"

#include "headless_run.h"

namespace quorl {

ScreenBuffer screenForAddress(const AddressArgument& address) {
    return startScreen(Viewer::StartAt{address.value, address.hexadecimal});
}

}  // namespace quorl
