// --check on the Windows console: the console taken as the program takes
// it (even with standard output a file), the facts only this host can tell
// (the system, the host, the code pages, the console's modes before and
// during the run, the output path), the prompts driven on it with what came
// as key records described, and the question left for after the exit asked
// on the user's own screen, as a line.
#pragma once

#include "check_report.h"

namespace quorl {

// As PlatformHooks::runCheck: 0 with `report` filled, else the exit status.
int runWindowsCheck(CheckReport& report);

// How the program waits for the console, for --version.
const char* consoleWaitName() noexcept;

}  // namespace quorl
