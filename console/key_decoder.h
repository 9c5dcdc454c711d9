// Turns the bytes a terminal sends into PC keys. A pure function of bytes and
// time: bytes are pushed in, keys are taken out, and an unfinished prefix
// (a lone ESC, a sequence cut off by the link) is decided only when the
// caller reports that its wait ran out with no new input. The decoder owns
// no file descriptor and reads no clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "key.h"

namespace quorl {

// Terminal families whose key sequences collide with the common forms and
// are therefore decoded only when TERM names them.
enum class KeyFlavour { Common, Sco, PuttyVt100 };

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

    void feed(std::string_view bytes);

    // The next complete key, in the order typed; nothing while the buffered
    // bytes are only the prefix of a key.
    std::optional<Key> take();

    // How long the buffered prefix may wait for more input before expire()
    // should be called; nothing when no prefix is pending.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pendingWait() const;

    // The wait ran out with no new input: decide the pending prefix (a lone
    // ESC becomes Esc, anything else one unknown key).
    void expire();

    [[nodiscard]] std::size_t buffered() const { return pending_.size(); }

private:
    Options options_{};
    std::string pending_;   // undecoded bytes
    std::deque<Key> ready_; // decoded keys not yet taken
};

}  // namespace quorl
