// #check on the web page: the page's own screen, keys, buttons and taps
// driven by the same prompts as on a terminal; the facts only the browser
// can tell; the question left for after the end asked on the page; and the
// report shown on the page in a text a phone can copy.
#pragma once

#include "web_device.h"

namespace quorl {

// Runs the check on the page and shows its report there; the exit status,
// as on a terminal (0 when every check was as expected). A tap presses
// only inside `pressAreas`, as in the program itself.
int runWebCheck(const WebDevice::Areas& pressAreas);

}  // namespace quorl
