/*
 * Keeps the screen cells, the waiting keys and the waiting tones between the program and its
 * device. Drawing changes only the cells; present() hands them over, and each blocking wait calls
 * it first. Input comes in through readWithin(), which also moves the tones along: a queued tone
 * starts only inside a call that reads, beeps or closes. Once set, closed_ ends the waits and
 * released_ ends the drawing.
 */
#include "text_console.h"

#include <algorithm>

namespace quorl {

using std::chrono::milliseconds;

TextConsole::TextConsole(ConsoleDevice& device) : device_(device) {}

void TextConsole::moveCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kScreenRows);
    cursorColumn_ = std::clamp(column, 1, kScreenColumns);
}

void TextConsole::setColors(int foreground, int background, std::optional<int> border) {
    foreground_ = foreground & 15;
    background_ = background & 7;
    if (border) screen_.border = static_cast<std::uint8_t>(*border & 15);
    if (observer_ != nullptr) observer_->coloursSet(foreground_, background_, border);
}

void TextConsole::clearScreen() {
    const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) screen_.at(row, column) = blank;
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
    if (observer_ != nullptr) observer_->cleared(foreground_, background_);
}

void TextConsole::writeText(std::string_view text) {
    if (observer_ != nullptr) observer_->wrote(cursorRow_, cursorColumn_, text, foreground_, background_);
    // Text that would run past column 80 is dropped: the screen never wraps.
    for (const char byte : text) {
        // The cursor may come to rest at column 81: from column 79, "abc" draws a and b, and later
        // text is dropped too until moveCursor() or clearScreen() brings the cursor back.
        if (cursorColumn_ > kScreenColumns) break;
        screen_.at(cursorRow_, cursorColumn_) = Cell{static_cast<std::uint8_t>(byte),
                                                     static_cast<std::uint8_t>(foreground_),
                                                     static_cast<std::uint8_t>(background_)};
        ++cursorColumn_;
    }
}

void TextConsole::writeNumber(long number) {
    const std::string digits = std::to_string(number);
    if (number < 0) {
        writeText(digits + " ");
    } else {
        writeText(" " + digits + " ");
    }
}

std::string TextConsole::formatFixed3(long number) {
    std::string digits = std::to_string(number);
    // A number too wide is marked, not cut: 1234 gives "%1234", and -100 gives "%-100", as its
    // sign counts.
    if (digits.size() > 3) return "%" + digits;
    return std::string(3 - digits.size(), ' ') + digits;
}

std::string TextConsole::hexText(long number) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Negated as unsigned, since the lowest long has no positive counterpart and negating it would
    // overflow.
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    std::string text;
    do {
        text.insert(text.begin(), kDigits[magnitude % 16]);
        magnitude /= 16;
    } while (magnitude != 0);
    if (number < 0) text.insert(text.begin(), '-');
    return text;
}

std::string TextConsole::pollKey() {
    for (;;) {
        if (keys_.empty() && !closed_) readWithin(milliseconds(0));
        if (keys_.empty()) return {};
        const Key key = keys_.front();
        keys_.pop_front();
        if (!key.isPointer()) return key.text();
        if (pointerKeys_) {
            const std::vector<Key> keys = pointerKeys_(key.row, key.column);
            // They go in front of the keys that came later, so the press keeps its turn; if it
            // makes none, the loop goes on.
            keys_.insert(keys_.begin(), keys.begin(), keys.end());
        }
    }
}

void TextConsole::readWithin(std::optional<milliseconds> timeout) {
    input_.keys.clear();
    input_.closed = false;
    device_.read(timeout, input_);
    // One at a time at the back: a range inserted into an empty deque goes
    // in at its front, which takes a new block of memory for every key.
    for (const Key& key : input_.keys) keys_.push_back(key);
    if (busy_) keepRecentKeys();
    if (input_.closed) closed_ = true;
    serviceTones();
}

void TextConsole::keepRecentKeys() {
    // The oldest go first, so that a key typed after a paste (Esc, above
    // all) is never the one lost. A pointer press stays whole where it
    // stands: its keys are made only when its turn comes.
    std::size_t typed = 0;
    for (const Key& key : keys_) typed += key.isPointer() ? 0 : 1;
    // The end needs no check: typed counts the typed keys still ahead, so while it is above the
    // limit there is one to find.
    for (auto key = keys_.begin(); typed > kKeyBufferWhileBusy;) {
        if (key->isPointer()) {
            ++key;
        } else {
            key = keys_.erase(key);
            --typed;
        }
    }
}

// True does not promise a key: the read also ends when a tone does. A close found during it shows
// at the next call.
bool TextConsole::waitForInput() {
    if (closed_) return false;
    present();
    readWithin(untilToneEnds());
    return true;
}

std::optional<milliseconds> TextConsole::untilToneEnds() const {
    if (!sounding_) return std::nullopt;
    return ceilMilliseconds(toneEnds_ - device_.now());
}

void TextConsole::serviceTones() {
    const auto now = device_.now();
    if (sounding_ && now >= toneEnds_) sounding_ = false;
    if (!sounding_ && !tones_.empty()) {
        const Tone tone = tones_.front();
        tones_.pop_front();
        sounding_ = true;
        // Counted from now, not from the end of the tone before, so a late call delays a tone but
        // does not shorten it.
        toneEnds_ = now + tone.length;
        device_.startTone(tone.hertz, tone.length);
    }
}

// One tick gives (10000 + 91) / 182 = 55 ms, where plain division would give 54. A full queue
// blocks the call until a tone leaves it or the input closes.
void TextConsole::beep(int hertz, int clockTicks) {
    // 18.2 ticks a second: a tick is 10000/182 ms, rounded to the nearest ms.
    const auto length = milliseconds((clockTicks * 10000L + 91) / 182);
    if (observer_ != nullptr) observer_->beeped(hertz, clockTicks);
    serviceTones();
    if (tones_.size() >= kMaxQueuedTones) {
        busy_ = true;
        keepRecentKeys();
        while (tones_.size() >= kMaxQueuedTones && !closed_) {
            present();
            readWithin(untilToneEnds());
        }
        busy_ = false;
    }
    if (closed_) return;
    tones_.push_back(Tone{hertz, length});
    serviceTones();
}

// The last frame must go out before released_ is set, as present() does nothing after that. Tones
// still waiting when the input closes are given up.
void TextConsole::closeConsole() {
    if (released_) return;
    device_.closing();
    serviceTones();
    while ((sounding_ || !tones_.empty()) && !closed_) {
        present();
        readWithin(untilToneEnds());
    }
    present();
    device_.release();
    released_ = true;
}

void TextConsole::present() {
    if (!released_) device_.show(screen_);
}

}  // namespace quorl
