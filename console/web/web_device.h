// A browser page as the text console's device: the cells go to the page's
// canvas, keys and taps on cells (as pointer presses) come from the page's
// key and touch handlers, tones are square waves through WebAudio. The key wait awaits a promise (the program
// is built with Asyncify), so the page goes on while the program waits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console_device.h"

namespace quorl {

class WebDevice final : public ConsoleDevice {
public:
    WebDevice();

    // Runs after every frame the page is given, for whoever tells the page
    // what the frame means (the readout for a screen reader, the sheet).
    void afterShow(std::function<void()> hook) { afterShow_ = std::move(hook); }

    // Per cell, row by row, the number of the press area it belongs to (0
    // for none): a tap or click is a press only where it begins and ends on
    // the same area without leaving it, as a button takes one.
    using Areas = std::array<std::uint8_t, kScreenRows * kScreenColumns>;
    void pressAreas(const Areas& areas);

    [[nodiscard]] bool monochromeAdapter() const override { return false; }
    void show(const ScreenBuffer& screen) override;
    void startTone(int hertz, std::chrono::milliseconds length) override;
    void read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& input) override;
    [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
    void release() override;

private:
    // Per cell: the Unicode glyph in bits 0-15, the foreground in 16-19,
    // the background in 20-23; the page draws the cells that changed.
    std::array<std::uint32_t, kScreenRows * kScreenColumns> frame_{};
    std::function<void()> afterShow_;
    bool released_ = false;
};

}  // namespace quorl
