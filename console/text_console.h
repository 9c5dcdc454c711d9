// The PC text screen, keyboard and speaker, on top of a terminal. Drawing
// goes into an 80x25 cell buffer (the video memory); the buffer reaches the
// terminal whenever the program waits, through the presenter, so a burst of
// typed keys costs one frame. Rows and columns are 1-based, row first.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_decoder.h"
#include "presenter.h"
#include "screen_buffer.h"
#include "terminal.h"
#include "terminal_profile.h"

namespace quorl {

// One entry of the console's log, kept for tests: which cells a write
// touched, every change of colours, every beep.
struct ConsoleEvent {
    enum class Kind { Write, SetColors, Clear, Beep };
    Kind kind = Kind::Write;
    int row = 0;
    int column = 0;
    std::string text;  // Write: the code page 437 bytes drawn
    int foreground = 0;
    int background = 0;
    std::optional<int> border;
    int hertz = 0;  // Beep
    int ticks = 0;
};

class TextConsole {
public:
    TextConsole(Terminal& terminal, const TerminalProfile& profile);

    void moveCursor(int row, int column);
    void setColors(int foreground, int background, std::optional<int> border = std::nullopt);
    void clearScreen();
    void writeText(std::string_view text);
    void writeNumber(long number);
    static std::string formatFixed3(long number);
    static std::string hexText(long number);

    // Never waits: "" when no key waits, one character for an ordinary key,
    // NUL and the scan code for an extended key.
    std::string pollKey();

    // Queues a tone and returns at once, unless 32 tones already wait.
    void beep(int hertz, int clockTicks);

    [[nodiscard]] bool isMonochromeAdapter() const { return profile_.monochromeAdapter; }

    // Waits for every queued tone, then gives the terminal back.
    void closeConsole();

    // Brings the terminal up to date and sleeps in the operating system until
    // input arrives or a tone or the Esc wait needs attention. False once
    // the terminal has gone and no key is left.
    bool waitForInput();

    // Sends what changed in the cell buffer (and any bell due) in one write.
    void present();

    [[nodiscard]] const ScreenBuffer& screen() const { return screen_; }
    [[nodiscard]] int cursorRow() const { return cursorRow_; }
    [[nodiscard]] int cursorColumn() const { return cursorColumn_; }
    [[nodiscard]] int foreground() const { return foreground_; }
    [[nodiscard]] int background() const { return background_; }
    [[nodiscard]] bool inputClosed() const { return closed_; }
    [[nodiscard]] std::size_t tonesWaiting() const { return tones_.size(); }

    void keepLog(bool keep) { keepLog_ = keep; }
    [[nodiscard]] const std::vector<ConsoleEvent>& log() const { return log_; }
    void clearLog() { log_.clear(); }

    static constexpr std::size_t kMaxQueuedTones = 32;

private:
    struct Tone {
        int hertz;
        std::chrono::milliseconds length;
    };

    void take(const TerminalInput& input);
    void readWithin(std::optional<std::chrono::milliseconds> timeout);
    void serviceTones();
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilToneEnds() const;
    void startTone(const Tone& tone, Terminal::Clock::time_point at);

    Terminal& terminal_;
    TerminalProfile profile_;
    Presenter presenter_;
    KeyDecoder decoder_;
    ScreenBuffer screen_;

    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;

    std::deque<Tone> tones_;  // waiting to sound
    bool sounding_ = false;
    Terminal::Clock::time_point toneEnds_{};
    std::string bells_;  // bell bytes due with the next frame

    Terminal::Clock::time_point lastInput_{};
    bool closed_ = false;
    bool released_ = false;

    bool keepLog_ = false;
    std::vector<ConsoleEvent> log_;
};

}  // namespace quorl
