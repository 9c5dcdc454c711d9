// --check on a POSIX terminal: the terminal taken as the program takes it,
// the facts only this host can tell, the prompts driven on it, and the
// question left for after the exit asked on the shell's own screen.
#pragma once

#include "check_report.h"

namespace quorl {

// As PlatformHooks::runCheck: 0 with `report` filled, else the exit status.
int runPosixCheck(CheckReport& report);

}  // namespace quorl
