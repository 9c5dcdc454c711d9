#include "text_console.h"

#include <algorithm>

namespace quorl {
namespace {

using std::chrono::milliseconds;

std::string keyText(const Key& key) {
    if (key.isExtended()) return std::string{'\0', static_cast<char>(key.code)};
    return std::string(1, static_cast<char>(key.code));
}

milliseconds ceilMilliseconds(Terminal::Clock::duration d) {
    return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(d));
}

}  // namespace

TextConsole::TextConsole(Terminal& terminal, const TerminalProfile& profile)
    : terminal_(terminal), profile_(profile), presenter_(profile), decoder_(profile.keys) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            screen_.at(row, column) = Cell{' ', 7, 0};
        }
    }
    lastInput_ = terminal_.now();
}

void TextConsole::moveCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kScreenRows);
    cursorColumn_ = std::clamp(column, 1, kScreenColumns);
}

void TextConsole::setColors(int foreground, int background, std::optional<int> border) {
    foreground_ = foreground & 15;
    background_ = background & 7;
    if (border) screen_.border = static_cast<std::uint8_t>(*border & 15);
    if (keepLog_) {
        ConsoleEvent event;
        event.kind = ConsoleEvent::Kind::SetColors;
        event.foreground = foreground_;
        event.background = background_;
        event.border = border;
        log_.push_back(std::move(event));
    }
}

void TextConsole::clearScreen() {
    const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) screen_.at(row, column) = blank;
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
    if (keepLog_) log_.push_back(ConsoleEvent{ConsoleEvent::Kind::Clear, 1, 1, {}, foreground_, background_, {}});
}

void TextConsole::writeText(std::string_view text) {
    if (keepLog_) {
        log_.push_back(ConsoleEvent{ConsoleEvent::Kind::Write, cursorRow_, cursorColumn_, std::string(text),
                                    foreground_, background_, {}});
    }
    // Text that would run past column 80 is dropped: the screen never wraps.
    for (const char byte : text) {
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
    if (digits.size() > 3) return "%" + digits;
    return std::string(3 - digits.size(), ' ') + digits;
}

std::string TextConsole::hexText(long number) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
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
    if (auto key = decoder_.take()) return keyText(*key);
    if (closed_) return {};
    readWithin(milliseconds(0));
    if (auto key = decoder_.take()) return keyText(*key);
    return {};
}

void TextConsole::take(const TerminalInput& input) {
    if (!input.bytes.empty()) {
        decoder_.feed(input.bytes);
        lastInput_ = terminal_.now();
    }
    if (input.repaint) presenter_.invalidate();
    if (input.closed && !closed_) {
        closed_ = true;
        decoder_.expire();
    }
}

void TextConsole::readWithin(std::optional<milliseconds> timeout) {
    const TerminalInput input = terminal_.read(timeout);
    take(input);
    // A prefix is decided only once the terminal has been silent for its
    // whole wait; time spent elsewhere is not silence, hence the read first.
    if (input.bytes.empty() && !closed_) {
        if (auto wait = decoder_.pendingWait(); wait && terminal_.now() - lastInput_ >= *wait) {
            decoder_.expire();
        }
    }
    serviceTones();
}

bool TextConsole::waitForInput() {
    if (closed_) return false;
    present();
    std::optional<milliseconds> timeout = untilToneEnds();
    if (auto wait = decoder_.pendingWait()) {
        const milliseconds left = ceilMilliseconds(*wait - (terminal_.now() - lastInput_));
        timeout = timeout ? std::min(*timeout, left) : left;
    }
    readWithin(timeout);
    return true;
}

std::optional<milliseconds> TextConsole::untilToneEnds() const {
    if (!sounding_) return std::nullopt;
    return ceilMilliseconds(toneEnds_ - terminal_.now());
}

void TextConsole::startTone(const Tone& tone, Terminal::Clock::time_point at) {
    sounding_ = true;
    toneEnds_ = at + tone.length;
    if (profile_.linuxConsole) {
        // The Linux console sounds its bell at a settable pitch and length.
        bells_ += "\x1b[10;" + std::to_string(tone.hertz) + "]\x1b[11;" + std::to_string(tone.length.count()) + "]";
    }
    bells_ += '\a';
}

void TextConsole::serviceTones() {
    const auto now = terminal_.now();
    if (sounding_ && now >= toneEnds_) sounding_ = false;
    if (!sounding_ && !tones_.empty()) {
        startTone(tones_.front(), now);
        tones_.pop_front();
    }
}

void TextConsole::beep(int hertz, int clockTicks) {
    // 18.2 ticks a second: a tick is 10000/182 ms, rounded to the nearest ms.
    const auto length = milliseconds((clockTicks * 10000L + 91) / 182);
    if (keepLog_) {
        ConsoleEvent event;
        event.kind = ConsoleEvent::Kind::Beep;
        event.hertz = hertz;
        event.ticks = clockTicks;
        log_.push_back(std::move(event));
    }
    serviceTones();
    while (tones_.size() >= kMaxQueuedTones && !closed_) {
        present();
        readWithin(untilToneEnds());
    }
    if (closed_) return;
    tones_.push_back(Tone{hertz, length});
    serviceTones();
}

void TextConsole::closeConsole() {
    if (released_) return;
    serviceTones();
    while ((sounding_ || !tones_.empty()) && !closed_) {
        present();
        readWithin(untilToneEnds());
    }
    present();
    terminal_.release();
    released_ = true;
}

void TextConsole::present() {
    if (released_) return;
    std::string frame = presenter_.render(screen_, terminal_.size());
    frame += bells_;
    bells_.clear();
    if (!frame.empty()) terminal_.write(frame);
}

}  // namespace quorl
