// A small state machine finds where each key's bytes end, reading a
// sequence's parameters once as they come; key_sequences.cpp says what a
// whole sequence means, a key, a report or an answer alike. The grammar is
// that of terminal input (CSI parameters, intermediates and a final byte;
// SS3 and one byte) plus the forms terminals send outside it: the Linux
// console's ESC [ [ x, rxvt's keys ending in '$', and legacy mouse reports
// with three coordinates after CSI M. Mouse reports are never keys, and
// none has an Alt form: an ESC before one is the Esc key.
#include "key_decoder.h"

#include <array>
#include <cstdint>
#include <utility>
#include <optional>
#include <string_view>

#include "key_sequences.h"
#include "pc_keyboard.h"

namespace quorl {
namespace {

using pc::kAlt;

constexpr bool isPrintable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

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
        // so it waits no longer than a lone ESC.
        return options_.escWait;
    default:
        return options_.sequenceWait;
    }
}

void KeyDecoder::expire() {
    switch (state_) {
    case State::Ground:
        return;
    case State::Escape:
    case State::EscapeEscape:
        if (answerInTime()) {
            // It may be the first byte of the answer, the rest of which a
            // slow link brings later: held for the answer's wait, the last
            // ESC of two once the first is the Esc key.
            if (state_ == State::EscapeEscape) ready_.emplace_back(Key::ordinary(kEscByte));
            pending_.assign(1, static_cast<char>(kEscByte));
            state_ = State::EscapeHeld;
            return;
        }
        finish(Key::ordinary(kEscByte));
        return;
    case State::EscapeHeld:
        finish(Key::ordinary(kEscByte));
        return;
    case State::Mouse:
        // Silence after a lead byte: it was a coordinate of its own.
        if (coordinateLead_ != 0 && addCoordinate(std::exchange(coordinateLead_, std::uint8_t{0}))) {
            finish(std::nullopt);
            return;
        }
        finish(Key::unknown());
        return;
    default:
        finish(Key::unknown());
        return;
    }
}

void KeyDecoder::discard() { finish(std::nullopt); }

bool KeyDecoder::mayBeAnswer() const {
    if (!answerInTime() || alt_ || overflowed_) return false;
    if (state_ == State::EscapeHeld) return true;
    const char marker = parameters_.marker();
    return state_ == State::Csi && parameters_.unbroken() && parameters_.intermediate() == 0 &&
           ((marker == 0 && awaitingReport_ && parameters_.count() <= 2) || (marker == '?' && awaitingAttributes_));
}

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
            parameters_ = {};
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

    case State::EscapeHeld:
        // Past the Esc wait an ESC is waited for only as the answer's first
        // byte, which '[' follows: anything else means the Esc key was
        // pressed, and a second ESC begins a key of its own.
        if (byte == '[') {
            state_ = State::Escape;
        } else {
            finish(Key::ordinary(kEscByte));
        }
        step(byte);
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

    case State::Csi:
        if (byte == '[' && parameters_.empty()) {
            keep(byte);
            state_ = State::LinuxCsi;
        } else if ((byte >= 0x40 && byte <= 0x7E) || (byte == '$' && parameters_.singleNumber())) {
            // '$' is an intermediate byte, but rxvt ends Shift+key with it.
            finishCsi(byte);
        } else if (byte >= 0x20 && byte <= 0x3F) {
            keep(byte);
            parameters_.add(byte);
        } else {
            finish(Key::unknown());  // cut short; the byte begins the next key
            step(byte);
        }
        break;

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
            parameters_.add(byte);
        } else if (isPrintable(byte)) {
            finish(overflowed_ ? Key::unknown()
                               : ss3Key(options_.flavour, parameters_, static_cast<char>(byte), prefixModifiers()));
        } else {
            finish(Key::unknown());
            step(byte);
        }
        break;

    case State::Mouse:
        // Whatever they look like, these bytes are coordinates, not the start
        // of a key: an ESC or a byte past 0x7F is a coordinate. The form that
        // sends large ones as UTF-8 characters (never asked for, but left on
        // by other programs) would otherwise leave its last byte as a key.
        keep(byte);
        if (coordinateLead_ != 0) {
            const std::uint8_t lead = std::exchange(coordinateLead_, std::uint8_t{0});
            if (isUtf8Continuation(byte)) {
                if (addCoordinate(((lead & 0x1F) << 6) | (byte & 0x3F))) finish(std::nullopt);
                break;
            }
            if (addCoordinate(lead)) {
                finish(std::nullopt);
                step(byte);
                break;
            }
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            coordinateLead_ = byte;
        } else if (addCoordinate(byte)) {
            finish(std::nullopt);
        }
        break;

    case State::Utf8:
        if (isUtf8Continuation(byte)) {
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

// One coordinate of a legacy mouse report, as sent (its number plus 32);
// true once the report is whole, its event then ready.
bool KeyDecoder::addCoordinate(int value) {
    coordinates_[coordinatesRead_++] = value - 32;
    if (coordinatesRead_ < coordinates_.size()) return false;
    const auto [button, column, row] = coordinates_;
    ready_.emplace_back(MouseReport{MouseReport::Form::Legacy, button, column, row, false});
    return true;
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    if (overflowed_) {
        finish(Key::unknown());
        return;
    }
    const AwaitedAnswers awaited{
        .cursorReport = awaitingReport_, .lowestRow = lowestRow_, .deviceAttributes = awaitingAttributes_};
    const Sequence sequence =
        csiSequence(options_.flavour, parameters_, static_cast<char>(final), prefixModifiers(), awaited);
    switch (sequence.kind) {
    case Sequence::Kind::Key:
        finish(sequence.key);
        return;
    case Sequence::Kind::LegacyMouse:
        // The Esc typed before it is decided now; the report follows.
        if (std::exchange(alt_, false)) ready_.emplace_back(Key::ordinary(kEscByte));
        keep(final);
        coordinatesRead_ = 0;
        coordinateLead_ = 0;
        state_ = State::Mouse;
        return;
    case Sequence::Kind::Mouse:
        finishReport();
        ready_.emplace_back(sequence.mouse);
        return;
    case Sequence::Kind::CursorReport:
        awaitingReport_ = false;
        report_ = sequence.report;
        break;
    case Sequence::Kind::DeviceAttributes:
        // Answered in order: nothing asked before it can come after it.
        awaitingReport_ = false;
        awaitingAttributes_ = false;
        break;
    case Sequence::Kind::Nothing:
        break;
    }
    finishReport();
}

// A report or an answer is whole: an ESC before it is the Esc key typed
// just before it came.
void KeyDecoder::finishReport() {
    if (alt_) {
        finish(Key::ordinary(kEscByte));
    } else {
        finish(std::nullopt);
    }
}

void KeyDecoder::finish(std::optional<Key> key) {
    if (key) ready_.emplace_back(*key);
    pending_.clear();
    state_ = State::Ground;
    utf8Missing_ = 0;
    alt_ = false;
    overflowed_ = false;
}

std::uint8_t KeyDecoder::prefixModifiers() const { return alt_ ? kAlt : std::uint8_t{0}; }

}  // namespace quorl
