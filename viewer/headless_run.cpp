/*
 * Runs the viewer without keys or display and returns its screen.
 */
#include "headless_run.h"

namespace quorl {

ScreenBuffer startScreen(std::optional<Viewer::StartAt> start) {
    NoDisplay device;
    HeadlessRun run(device);
    run.run(start);
    return run.console.screen();
}

}  // namespace quorl
