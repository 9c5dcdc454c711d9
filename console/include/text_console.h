// The PC text screen, keyboard and speaker, on top of a console device.
// Drawing goes into an 80x25 cell buffer (the video memory); the buffer
// reaches the display whenever the program waits, so a burst of typed keys
// costs one frame. Keys wait in a buffer of their own, tones in a queue
// timed here. Rows and columns are 1-based, row first.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_device.h"
#include "console_observer.h"
#include "key.h"
#include "screen_buffer.h"

namespace quorl {

class TextConsole {
public:
    explicit TextConsole(ConsoleDevice& device);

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

    // What a pointer press on a cell stands for, as keys (none for a cell
    // that means nothing). It is asked when the press reaches the front of
    // the key buffer, so it sees what the keys before it did, and its keys
    // are then handled one after another before any key typed later.
    using PointerKeys = std::function<std::vector<Key>(int row, int column)>;
    void onPointerPress(PointerKeys keys) { pointerKeys_ = std::move(keys); }

    // Queues a tone and returns at once, unless 32 tones already wait: then
    // it waits for room, and meanwhile at most 15 keys are kept, the most
    // recent ones, as in the PC's keyboard buffer. Pointer presses are not
    // counted among them and are never dropped.
    void beep(int hertz, int clockTicks);

    [[nodiscard]] bool isMonochromeAdapter() const { return device_.monochromeAdapter(); }

    // Waits for every queued tone, then gives the terminal back.
    void closeConsole();

    // Brings the terminal up to date and sleeps in the operating system until
    // input arrives or a tone or the Esc wait needs attention. False once
    // the terminal has gone and no key is left.
    bool waitForInput();

    // Brings the display up to the cell buffer (and sounds any tone due).
    void present();

    [[nodiscard]] const ScreenBuffer& screen() const { return screen_; }
    [[nodiscard]] int cursorRow() const { return cursorRow_; }
    [[nodiscard]] int cursorColumn() const { return cursorColumn_; }
    [[nodiscard]] int foreground() const { return foreground_; }
    [[nodiscard]] int background() const { return background_; }
    [[nodiscard]] bool inputClosed() const { return closed_; }
    [[nodiscard]] std::size_t tonesWaiting() const { return tones_.size(); }
    [[nodiscard]] std::size_t keysWaiting() const { return keys_.size(); }

    // From now on `observer` (none: nullptr) is told of every write,
    // change of colours, clear and beep.
    void observe(ConsoleObserver* observer) { observer_ = observer; }

    static constexpr std::size_t kMaxQueuedTones = 32;
    // Keys kept while the program is busy (waiting for room for a tone);
    // otherwise every key read waits for its turn.
    static constexpr std::size_t kKeyBufferWhileBusy = 15;

private:
    struct Tone {
        int hertz;
        std::chrono::milliseconds length;
    };

    using Clock = ConsoleDevice::Clock;

    void readWithin(std::optional<std::chrono::milliseconds> timeout);
    void keepRecentKeys();
    void serviceTones();
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilToneEnds() const;

    ConsoleDevice& device_;
    ScreenBuffer screen_;

    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;

    std::deque<Tone> tones_;  // waiting to sound
    bool sounding_ = false;
    Clock::time_point toneEnds_{};

    std::deque<Key> keys_;  // read, not yet polled
    DeviceInput input_;  // each read's, kept so that its buffer serves every read
    PointerKeys pointerKeys_;
    bool busy_ = false;     // in beep, waiting for room in the tone queue
    bool closed_ = false;
    bool released_ = false;

    ConsoleObserver* observer_ = nullptr;
};

}  // namespace quorl
