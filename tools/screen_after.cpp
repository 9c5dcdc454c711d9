/*
 * Queues the keys as terminal input, runs the viewer on it until the run ends, and returns the
 * screen by value.
 */
#include "screen_after.h"

#include "memory_terminal.h"
#include "terminal_device.h"
#include "text_console.h"
#include "viewer.h"

namespace quorl {

ScreenBuffer screenAfter(const std::string& keys, const TerminalProfile& profile) {
    MemoryTerminal terminal;
    if (!keys.empty()) terminal.addInput(keys);
    TerminalDevice device(terminal, profile);
    TextConsole console(device);
    Viewer viewer(console);
    viewer.run();
    return console.screen();
}

}  // namespace quorl
