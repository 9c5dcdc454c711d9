/*
 * Drives the viewer through an in-memory terminal: input is queued first, then the run consumes
 * it, and the console's screen is read at the end.
 */
#include "support/terminal_run.h"

namespace quorl {

void TerminalRun::addBursts(const std::vector<std::string>& bursts, std::chrono::milliseconds apart) {
    for (const std::string& burst : bursts) {
        if (!burst.empty()) terminal.addInput(burst, apart);
    }
}

ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile) {
    TerminalRun run(profile);
    if (!keys.empty()) run.terminal.addInput(keys);
    run.run();
    return run.console.screen();
}

}  // namespace quorl
