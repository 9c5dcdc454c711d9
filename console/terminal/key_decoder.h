// Turns the bytes a terminal sends into PC keys and mouse reports. A pure
// function of bytes and time: bytes are pushed in, keys and reports are
// taken out in the order they came, and an unfinished prefix
// (a lone ESC, a sequence cut off by the link) is decided only when the
// caller reports that its wait ran out with no new input. The decoder owns
// no file descriptor and reads no clock. Besides keys it reads the one
// answer the terminal may owe (a cursor position report), and only while
// the caller says that question is out.
#pragma once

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

// Where the terminal says its cursor is, 1-based, as CSI row ; column R.
struct CursorReport {
    int row = 0;
    int column = 0;
};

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
    // the caller stops waiting, CSI row ; column R is that answer and no key
    // (it is also F3 with modifiers), and a lone ESC waits as long as a
    // started sequence: it may be the answer's first byte. One answer counts;
    // after it the same bytes are keys again.
    void awaitCursorReport() { awaitingReport_ = true; }
    void stopAwaitingReport() { awaitingReport_ = false; }
    [[nodiscard]] bool awaitingReport() const { return awaitingReport_; }

    // The answer, once it has come; taken once.
    std::optional<CursorReport> takeCursorReport() { return std::exchange(report_, std::nullopt); }

private:
    // Where the bytes of the key being decoded have got to.
    enum class State : std::uint8_t {
        Ground,        // between keys
        Escape,        // ESC: the Esc key, Alt with a key, or a sequence
        EscapeEscape,  // ESC ESC: Alt with a sequence, or the Esc key
        Csi,           // ESC [ and its parameters
        LinuxCsi,      // ESC [ [: exactly one more byte
        Ss3,           // ESC O and its parameters
        Mouse,         // ESC [ M: three raw bytes
        SgrMouse,      // ESC [ <: a mouse report's numbers
        Utf8,          // part of a UTF-8 character
    };

    void step(std::uint8_t byte);
    void startKey(std::uint8_t byte);
    void startUtf8(std::uint8_t lead);
    void keep(std::uint8_t byte);
    void finish(std::optional<Key> key);
    [[nodiscard]] bool finishAsReport(std::uint8_t final);
    void finishMouse();
    void finishSgrMouse(char final);
    [[nodiscard]] std::string_view body() const;
    [[nodiscard]] std::uint8_t prefixModifiers() const;

    Options options_{};
    std::string pending_;         // bytes of the unfinished key, at most kMaxSequence
    std::vector<Event> ready_;    // decoded keys and reports, from ready_[taken_] not yet taken
    std::size_t taken_ = 0;
    State state_ = State::Ground;
    std::size_t bodyStart_ = 0;   // where a sequence's parameters begin in pending_
    std::uint8_t utf8Missing_ = 0;
    bool alt_ = false;            // an extra ESC came before the sequence
    bool overflowed_ = false;     // bytes past kMaxSequence were dropped
    bool awaitingReport_ = false;
    std::optional<CursorReport> report_;
};

}  // namespace quorl
