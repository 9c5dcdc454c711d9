// Turns the bytes a terminal sends into PC keys and mouse reports. A pure
// function of bytes and time: bytes are pushed in, keys and reports are
// taken out in the order they came, and an unfinished prefix
// (a lone ESC, a sequence cut off by the link) is decided only when the
// caller reports that its wait ran out with no new input. The decoder owns
// no file descriptor and reads no clock. Besides keys it reads the answers
// the terminal may owe (a cursor position report, and the device
// attributes asked after it), and only while the caller says those
// questions are out.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "key.h"
#include "key_sequences.h"
#include "mouse_report.h"

namespace quorl {

class KeyDecoder {
public:
    struct Options {
        // How long a lone trailing ESC waits for more before it is the Esc key.
        std::chrono::milliseconds escWait{25};
        // How long a started sequence (ESC [, ESC O, a partial UTF-8
        // character) waits before what is there becomes one unknown key.
        std::chrono::milliseconds sequenceWait{400};
        KeyFlavour flavour = KeyFlavour::Common;
    };

    // Longest sequence kept; the rest of a longer one is discarded up to its
    // final byte, so the buffer stays bounded whatever arrives.
    static constexpr std::size_t kMaxSequence = 64;

    KeyDecoder() = default;
    explicit KeyDecoder(Options options) : options_(options) {}

    // What the terminal said: a key, or a mouse report.
    using Event = std::variant<Key, MouseReport>;

    void feed(std::string_view bytes);

    // The next complete key or report, in the order they came; nothing while
    // the buffered bytes are only the prefix of one.
    std::optional<Event> takeEvent();

    // The next complete key, passing over any mouse reports before it.
    std::optional<Key> take();

    // How long the buffered prefix may wait for more input before expire()
    // should be called; nothing when no prefix is pending.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pendingWait() const;

    // The wait ran out with no new input: decide the pending prefix (a lone
    // ESC, or ESC ESC, becomes Esc; anything else one unknown key).
    void expire();

    // No more input can come: the pending prefix is dropped, no key.
    void discard();

    [[nodiscard]] std::size_t buffered() const { return pending_.size(); }

    // A cursor position report has been asked for. Until it has come, or
    // the caller stops waiting, CSI row ; column R naming a row from
    // `lowestRow` down is that answer and no key (it is also F3 with
    // modifiers, always on row 1), and a lone ESC past its wait is held
    // as long as a started sequence waits: it may be the answer's first
    // byte. One answer counts; after it the same bytes are keys again.
    void awaitCursorReport(int lowestRow = 1) {
        awaitingReport_ = true;
        lowestRow_ = lowestRow;
        overdue_ = false;
    }
    // The device attributes (CSI c) have been asked for after the questions
    // before: their answer (CSI ? ... c) comes last, and with it every
    // answer still owed is given up.
    void awaitDeviceAttributes() {
        awaitingAttributes_ = true;
        overdue_ = false;
    }
    // Every question given up: the same bytes are keys again.
    void stopAwaitingReport() {
        awaitingReport_ = false;
        awaitingAttributes_ = false;
    }
    // The answers' time is over: an ESC is the Esc key, or Alt with a key,
    // as at any other time; an answer that still comes is read as one,
    // never as a key.
    void answersOverdue() { overdue_ = true; }
    [[nodiscard]] bool awaitingReport() const { return awaitingReport_; }
    // The prefix buffered may be the start of an answer owed in time (an
    // ESC past its wait, CSI and numbers so far), not of a key.
    [[nodiscard]] bool mayBeAnswer() const;
    [[nodiscard]] bool awaitingAnswer() const { return awaitingReport_ || awaitingAttributes_; }

    // The answer, once it has come; taken once.
    std::optional<CursorReport> takeCursorReport() { return std::exchange(report_, std::nullopt); }

private:
    // Where the bytes of the key being decoded have got to.
    enum class State : std::uint8_t {
        Ground,        // between keys
        Escape,        // ESC: the Esc key, Alt with a key, or a sequence
        EscapeEscape,  // ESC ESC: Alt with a sequence, or the Esc key
        EscapeHeld,    // ESC past its wait, while an answer is owed: the answer or Esc
        Csi,           // ESC [ and its parameters
        LinuxCsi,      // ESC [ [: exactly one more byte
        Ss3,           // ESC O and its parameters
        Mouse,         // ESC [ M: three coordinates, each a byte or a UTF-8 character
        Utf8,          // part of a UTF-8 character
    };

    void step(std::uint8_t byte);
    void startKey(std::uint8_t byte);
    void startUtf8(std::uint8_t lead);
    void keep(std::uint8_t byte);
    void finish(std::optional<Key> key);
    void finishCsi(std::uint8_t final);
    void finishReport();
    [[nodiscard]] bool addCoordinate(int value);
    [[nodiscard]] bool answerInTime() const { return awaitingAnswer() && !overdue_; }
    [[nodiscard]] std::uint8_t prefixModifiers() const;

    Options options_{};
    std::string pending_;         // bytes of the unfinished key, at most kMaxSequence
    std::vector<Event> ready_;    // decoded keys and reports, from ready_[taken_] not yet taken
    std::size_t taken_ = 0;
    State state_ = State::Ground;
    Parameters parameters_;       // of the sequence being read
    std::array<int, 3> coordinates_{};  // of a legacy mouse report
    std::uint8_t coordinatesRead_ = 0;
    std::uint8_t coordinateLead_ = 0;  // a UTF-8 lead byte that may begin a coordinate
    std::uint8_t utf8Missing_ = 0;
    bool alt_ = false;            // an extra ESC came before the sequence
    bool overflowed_ = false;     // bytes past kMaxSequence were dropped
    bool awaitingReport_ = false;
    bool awaitingAttributes_ = false;
    bool overdue_ = false;
    int lowestRow_ = 1;
    std::optional<CursorReport> report_;
};

}  // namespace quorl
