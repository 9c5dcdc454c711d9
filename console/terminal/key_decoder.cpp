// A small state machine finds where each key's bytes end; key_sequences.cpp
// says what they mean. The grammar is that of terminal input (CSI
// parameters, intermediates and a final byte; SS3 and one byte) plus the
// forms terminals send outside it: the Linux console's ESC [ [ x, rxvt's
// keys ending in '$', and X10 mouse reports with three raw bytes. Mouse
// reports, in either form, are decoded here and never become keys.
#include "key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "key_sequences.h"
#include "pc_keyboard.h"

namespace quorl {
namespace {

using pc::kAlt;

bool isNumber(std::string_view body) {
    return !body.empty() && body.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr bool isPrintable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// "row;column", each a short run of digits and at least 1.
std::optional<CursorReport> cursorReportOf(std::string_view body) {
    const auto separator = body.find(';');
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view fields[] = {body.substr(0, separator), body.substr(separator + 1)};
    int values[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!isNumber(fields[i]) || fields[i].size() > 5) return std::nullopt;
        for (const char digit : fields[i]) values[i] = values[i] * 10 + (digit - '0');
        if (values[i] == 0) return std::nullopt;
    }
    return CursorReport{values[0], values[1]};
}

// "b;x;y" of an SGR mouse report: exactly three decimal numbers. Nothing
// for any other body; no terminal sends a number of more than six digits.
std::optional<std::array<int, 3>> sgrMouseNumbers(std::string_view body) {
    std::array<int, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const bool last = i + 1 == numbers.size();
        const std::size_t semicolon = body.find(';');
        if (last != (semicolon == std::string_view::npos)) return std::nullopt;
        const std::string_view digits = body.substr(0, semicolon);
        if (!isNumber(digits) || digits.size() > 6) return std::nullopt;
        for (const char digit : digits) numbers[i] = numbers[i] * 10 + (digit - '0');
        body.remove_prefix(last ? body.size() : semicolon + 1);
    }
    return numbers;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (const char byte : bytes) step(static_cast<std::uint8_t>(byte));
}

std::optional<KeyDecoder::Event> KeyDecoder::takeEvent() {
    if (taken_ == ready_.size()) return std::nullopt;
    const Event event = ready_[taken_++];
    // Emptied, the list starts again at the front of the same buffer.
    if (taken_ == ready_.size()) {
        ready_.clear();
        taken_ = 0;
    }
    return event;
}

std::optional<Key> KeyDecoder::take() {
    while (auto event = takeEvent()) {
        if (const Key* key = std::get_if<Key>(&*event)) return *key;
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> KeyDecoder::pendingWait() const {
    switch (state_) {
    case State::Ground:
        return std::nullopt;
    case State::Escape:
    case State::EscapeEscape:
        // ESC ESC is the Esc key unless a sequence follows at once (Alt+Up),
        // so it waits no longer than a lone ESC; unless an answer is owed,
        // whose rest a slow link may bring well after its ESC.
        return awaitingReport_ ? options_.sequenceWait : options_.escWait;
    default:
        return options_.sequenceWait;
    }
}

void KeyDecoder::expire() {
    if (state_ == State::Ground) return;
    const bool escape = state_ == State::Escape || state_ == State::EscapeEscape;
    finish(escape ? Key::ordinary(kEscByte) : Key::unknown());
}

void KeyDecoder::discard() { finish(std::nullopt); }

void KeyDecoder::step(std::uint8_t byte) {
    switch (state_) {
    case State::Ground:
        startKey(byte);
        break;

    case State::Escape:
        switch (byte) {
        case '[':
        case 'O':
            keep(byte);
            bodyStart_ = pending_.size();
            state_ = byte == '[' ? State::Csi : State::Ss3;
            break;
        case kEscByte:
            keep(byte);
            state_ = State::EscapeEscape;
            break;
        default:
            if (byte < 0x80) {
                finish(pc::altKey(byte));
            } else {
                alt_ = true;  // Alt with a character: one key for all of it
                startUtf8(byte);
            }
            break;
        }
        break;

    case State::EscapeEscape:
        if (byte == '[' || byte == 'O') {
            alt_ = true;
            state_ = State::Escape;
            step(byte);
        } else {
            // Esc pressed twice (within the wait, or delivered in one read by
            // a slow link): the first press is the Esc key. The byte after
            // it begins the next key.
            finish(Key::ordinary(kEscByte));
            step(byte);
        }
        break;

    case State::Csi: {
        const bool atStart = pending_.size() == bodyStart_;
        if (atStart && byte == '[') {
            keep(byte);
            state_ = State::LinuxCsi;
        } else if (atStart && byte == 'M' && options_.flavour != KeyFlavour::Sco) {
            keep(byte);
            bodyStart_ = pending_.size();
            state_ = State::Mouse;
        } else if (atStart && byte == '<') {
            keep(byte);
            bodyStart_ = pending_.size();
            state_ = State::SgrMouse;
        } else if (finishAsReport(byte)) {
            // The answer owed, not a key.
        } else if ((byte == '$' && isNumber(body())) || (byte >= 0x40 && byte <= 0x7E)) {
            // '$' is an intermediate byte, but rxvt ends Shift+key with it.
            finish(overflowed_ ? Key::unknown()
                               : csiKey(options_.flavour, body(), static_cast<char>(byte),
                                           prefixModifiers()));
        } else if (byte >= 0x20 && byte <= 0x3F) {
            keep(byte);
        } else {
            finish(Key::unknown());  // cut short; the byte begins the next key
            step(byte);
        }
        break;
    }

    case State::LinuxCsi:
        if (isPrintable(byte)) {
            finish(linuxConsoleKey(options_.flavour, static_cast<char>(byte), prefixModifiers()));
        } else {
            finish(Key::unknown());
            step(byte);
        }
        break;

    case State::Ss3:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            keep(byte);
        } else if (isPrintable(byte)) {
            finish(overflowed_ ? Key::unknown()
                               : ss3Key(options_.flavour, body(), static_cast<char>(byte),
                                           prefixModifiers()));
        } else {
            finish(Key::unknown());
            step(byte);
        }
        break;

    case State::Mouse:
        // Raw bytes, whatever they look like: an ESC or a byte past 0x7F
        // here is a coordinate, not the start of a key.
        keep(byte);
        if (pending_.size() - bodyStart_ == 3) finishMouse();
        break;

    case State::SgrMouse:
        if (byte == 'M' || byte == 'm') {
            finishSgrMouse(static_cast<char>(byte));
        } else if (byte >= 0x40 && byte <= 0x7E) {
            finish(Key::unknown());  // some other sequence that begins with '<'
        } else if (byte >= 0x20 && byte <= 0x3F) {
            keep(byte);
        } else {
            finish(Key::unknown());  // cut short; the byte begins the next key
            step(byte);
        }
        break;

    case State::Utf8:
        if (byte >= 0x80 && byte <= 0xBF) {
            keep(byte);
            if (--utf8Missing_ == 0) {
                finish(alt_ ? Key::unknown() : utf8Key(pending_));
            }
        } else {
            finish(Key::unknown());  // a character cut short
            step(byte);
        }
        break;
    }
}

void KeyDecoder::startKey(std::uint8_t byte) {
    if (byte == kEscByte) {
        keep(byte);
        state_ = State::Escape;
    } else if (byte < 0x80) {
        finish(pc::typedKey(byte));
    } else {
        startUtf8(byte);
    }
}

void KeyDecoder::startUtf8(std::uint8_t lead) {
    const auto continuations = utf8ContinuationCount(lead);
    if (!continuations) {
        finish(Key::unknown());
        return;
    }
    keep(lead);
    utf8Missing_ = *continuations;
    state_ = State::Utf8;
}

void KeyDecoder::keep(std::uint8_t byte) {
    if (pending_.size() < kMaxSequence) {
        pending_.push_back(static_cast<char>(byte));
    } else {
        overflowed_ = true;
    }
}

void KeyDecoder::finishMouse() {
    const std::string_view bytes = body();
    const auto number = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]) - 32; };
    const MouseReport report{MouseReport::Form::Legacy, number(0), number(1), number(2), false};
    finish(std::nullopt);
    ready_.emplace_back(report);
}

void KeyDecoder::finishSgrMouse(char final) {
    if (overflowed_) {
        finish(Key::unknown());
        return;
    }
    const auto numbers = sgrMouseNumbers(body());
    finish(std::nullopt);
    // A report the terminal garbled is no key either.
    if (numbers) {
        const auto [button, column, row] = *numbers;
        ready_.emplace_back(MouseReport{MouseReport::Form::Sgr, button, column, row, final == 'm'});
    }
}

void KeyDecoder::finish(std::optional<Key> key) {
    if (key) ready_.emplace_back(*key);
    pending_.clear();
    state_ = State::Ground;
    bodyStart_ = 0;
    utf8Missing_ = 0;
    alt_ = false;
    overflowed_ = false;
}

bool KeyDecoder::finishAsReport(std::uint8_t final) {
    if (!awaitingReport_ || final != 'R' || overflowed_) return false;
    const std::optional<CursorReport> report = cursorReportOf(body());
    if (!report) return false;
    // ESC before the answer is the Esc key typed just before it came.
    const bool escapeBefore = alt_;
    awaitingReport_ = false;
    report_ = report;
    finish(escapeBefore ? std::optional<Key>(Key::ordinary(kEscByte)) : std::nullopt);
    return true;
}

std::string_view KeyDecoder::body() const { return std::string_view(pending_).substr(bodyStart_); }

std::uint8_t KeyDecoder::prefixModifiers() const { return alt_ ? kAlt : std::uint8_t{0}; }

}  // namespace quorl
