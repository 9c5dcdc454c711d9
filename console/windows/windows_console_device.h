// The text console's device on the Windows console, through its classic
// API: the 80x25 screen drawn as CHAR_INFO cells on a screen buffer of the
// program's own (made active for the run, as a terminal's alternate
// screen), keys read as key records, tones from Beep on a thread of their
// own. The user's buffer, the console's modes and its colour table are
// given back on every way out: the end of the run, Ctrl+Break, the window
// closing, logoff, shutdown, a crash.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "console_cells.h"
#include "console_device.h"
#include "key_record.h"
#include "tone_player.h"

namespace quorl {

class WindowsConsoleDevice final : public ConsoleDevice {
public:
    struct Options {
        bool monochrome = false;  // NO_COLOR: every cell in the console's own colours
    };

    // Takes the console over; empty, with `error` set, when standard input
    // and output are not both the console.
    static std::unique_ptr<WindowsConsoleDevice> open(const Options& options, std::string& error);

    ~WindowsConsoleDevice() override;

    [[nodiscard]] bool monochromeAdapter() const override { return options_.monochrome; }
    void show(const ScreenBuffer& screen) override;
    void startTone(int hertz, std::chrono::milliseconds length) override;
    DeviceInput read(std::optional<std::chrono::milliseconds> timeout) override;
    [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
    void release() override;

    // Gives the console back at once, from any thread; for the paths that
    // end the program without unwinding. Safe to call more than once.
    static void restoreNow() noexcept;

private:
    WindowsConsoleDevice(const Options& options, HANDLE input, HANDLE userBuffer, HANDLE ownBuffer, HANDLE wake);

    void takeRecords(std::vector<Key>& keys);
    void fitBufferToWindow();

    Options options_;
    HANDLE input_;
    HANDLE userBuffer_;
    HANDLE ownBuffer_;
    CellColours colours_;

    // The window as last drawn, and what it shows (empty: unknown).
    int columns_ = 0;
    int rows_ = 0;
    std::vector<CHAR_INFO> shown_;

    // Set by the control handler when it has a key for the loop.
    HANDLE wake_;
    KeyRecordReader keyReader_;
    TonePlayer tones_;
    bool released_ = false;
};

}  // namespace quorl
