// The real viewer with no one at the display: wired to a device that
// scripts its keys and takes its frames, and run from start-up (at an
// address, if given) through the key loop to Esc or the end of the
// device's input, the screen it ends on left in the console's cell buffer.
// --print, the pictures in docs/, the tests and the benchmarks all run the
// viewer so; only the device below differs.
#pragma once

#include <optional>

#include "console_device.h"
#include "screen_buffer.h"
#include "text_console.h"
#include "viewer.h"

namespace quorl {

// The console and the viewer on `device`, not yet started: a caller may
// script the device or keep the console's log first.
struct HeadlessRun {
    explicit HeadlessRun(ConsoleDevice& device) : console(device), viewer(console) {}

    Viewer::Ending run(std::optional<Viewer::StartAt> start = std::nullopt) {
        ending = viewer.run(start);
        return ending;
    }

    TextConsole console;
    Viewer viewer;
    Viewer::Ending ending{};
};

// A colour display that shows nothing and has no keys: a run on it ends as
// soon as the key loop would wait.
class NoDisplay final : public ConsoleDevice {
public:
    [[nodiscard]] bool monochromeAdapter() const override { return false; }
    void show(const ScreenBuffer&) override {}
    void startTone(int, std::chrono::milliseconds) override {}
    void read(std::optional<std::chrono::milliseconds>, DeviceInput& input) override { input.closed = true; }
    [[nodiscard]] Clock::time_point now() const override { return {}; }
    void release() override {}
};

// The screen right after start-up (at `start`, if given) on a colour display.
ScreenBuffer startScreen(std::optional<Viewer::StartAt> start = std::nullopt);

}  // namespace quorl
