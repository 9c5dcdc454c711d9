// The text console's device on the Windows console. Where the console takes
// virtual-terminal output it draws as a terminal is drawn: the presenter's
// bytes, in UTF-8, on the alternate screen, in the exact VGA colours. Where
// it does not, it draws CHAR_INFO cells on a screen buffer of the
// program's own (made active for the run, as a terminal's alternate
// screen), with the VGA colours in its colour table. Either way keys come
// as key records (and a left click on the screen as a pointer press) and
// tones from Beep on a thread of their own, and the
// user's buffer, window, modes, code page and colour table are given back
// on every way out: the end of the run, Ctrl+Break, the window closing, a
// crash.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_cells.h"
#include "console_device.h"
#include "console_modes.h"
#include "glyph_answer_records.h"
#include "key_record.h"
#include "mouse_record.h"
#include "tone_player.h"
#include "virtual_terminal_screen.h"

namespace quorl {

class WindowsConsoleDevice final : public ConsoleDevice {
public:
    struct Options {
        bool monochrome = false;  // NO_COLOR: every cell in the console's own colours
        PathRequest path;
        bool windowsTerminal = false;  // WT_SESSION: Windows Terminal draws the glyphs itself
        bool mouse = true;             // clicks on the screen as pointer presses
        // Sees every input record as it is read, before it is made keys.
        std::function<void(const INPUT_RECORD&)> onRecord;
    };

    // Takes the console over; empty, with `error` set, when standard input
    // and output are not both the console.
    static std::unique_ptr<WindowsConsoleDevice> open(const Options& options, std::string& error);

    ~WindowsConsoleDevice() override;

    [[nodiscard]] bool monochromeAdapter() const override { return options_.monochrome; }
    void show(const ScreenBuffer& screen) override;
    void startTone(int hertz, std::chrono::milliseconds length) override;
    void read(std::optional<std::chrono::milliseconds> timeout, DeviceInput& out) override;
    [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
    void release() override;

    [[nodiscard]] OutputPath path() const { return path_; }

    // Gives the console back at once, from any thread; for the paths that
    // end the program without unwinding. Safe to call more than once.
    static void restoreNow() noexcept;

private:
    WindowsConsoleDevice(const Options& options, HANDLE input, HANDLE userBuffer, HANDLE wake);

    void takeRecords(std::vector<Key>& keys);
    void takeKey(const KEY_EVENT_RECORD& record, std::vector<Key>& keys);
    // Waits a moment for the answer to the glyph-width question.
    void awaitGlyphAnswer();
    void showCells(const ScreenBuffer& screen);
    void showVirtualTerminal(const ScreenBuffer& screen);
    void fitBufferToWindow();
    // The classic path's window no longer has the size last drawn.
    [[nodiscard]] bool windowResized() const;

    Options options_;
    OutputPath path_ = OutputPath::Classic;
    HANDLE input_;
    HANDLE userBuffer_;
    HANDLE ownBuffer_ = nullptr;  // the classic path's
    CellLook look_;
    std::unique_ptr<VirtualTerminalScreen> terminal_;  // the virtual-terminal path's

    // The window as last drawn, and on the classic path what it shows
    // (empty: unknown).
    int columns_ = 0;
    int rows_ = 0;
    std::vector<CHAR_INFO> shown_;

    // Set by the control handler when it has a key for the loop.
    HANDLE wake_;
    KeyRecordReader keyReader_;
    // The virtual-terminal path's question of how wide a box glyph is: the
    // answer taken out of the keys, and the keys typed before the program
    // read any.
    GlyphAnswerRecords glyphAnswer_{keyReader_};
    std::vector<Key> typedEarly_;
    MouseRecordReader mouseReader_;
    ConsoleWindow window_;  // as the last frame found it, for where a click lands
    TonePlayer tones_;
    bool released_ = false;
};

}  // namespace quorl
