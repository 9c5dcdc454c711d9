// Fuzz target for the key decoder. For any bytes a terminal may send:
// - the keys do not depend on where the reads ended;
// - the buffer stays bounded;
// - the Esc key comes only from a lone ESC followed by silence, from ESC ESC
//   with no sequence after it (Esc pressed twice) or with a report after it
//   (which has no Alt form), or from the keyboard protocol's own Esc
//   (CSI 27 u, CSI 27 ; m u);
// - with the start-up answers owed (a cursor report on row 2 or below, the
//   device attributes after it), the keys and the one answer taken do not
//   depend on where the reads ended either, nor on the answers' time
//   running out after a given read; bytes without an ESC give the keys
//   they give with nothing owed; each ESC gives one Esc key at most; every
//   wait running out leaves nothing buffered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_decoder.h"

namespace {

using quorl::Key;
using quorl::KeyDecoder;

const Key kEscKey = Key::ordinary(27);

void require(bool holds) {
    if (!holds) std::abort();
}

void checkInvariants(const KeyDecoder& decoder) {
    require(decoder.buffered() <= KeyDecoder::kMaxSequence);
    require(decoder.pendingWait().has_value() == (decoder.buffered() > 0));
}

std::size_t takeAll(KeyDecoder& decoder, std::vector<Key>& keys) {
    std::size_t taken = 0;
    while (const auto key = decoder.take()) {
        keys.push_back(*key);
        ++taken;
    }
    return taken;
}

std::size_t countEsc(const std::vector<Key>& keys) {
    return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), kEscKey));
}

// Occurrences of CSI 27 u and CSI 27 ; m u, the number written with any
// leading zeros.
std::size_t protocolEscapes(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        std::string_view rest = bytes.substr(at + 2);
        rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size()));
        if (rest.substr(0, 2) != "27") continue;
        rest.remove_prefix(2);
        if (!rest.empty() && rest.front() == ';') {
            const auto digitsEnd = rest.find_first_not_of("0123456789", 1);
            if (digitsEnd == 1 || digitsEnd == std::string_view::npos) continue;
            rest.remove_prefix(digitsEnd);
        }
        if (!rest.empty() && rest.front() == 'u') ++count;
    }
    return count;
}

// Places where ESC ESC is followed by neither '[' nor 'O', or by CSI and a
// final byte that a report may end with (counted overlapping: a bound, not
// an exact count).
std::size_t doubleEscapes(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find("\x1b\x1b"); at != std::string_view::npos; at = bytes.find("\x1b\x1b", at + 1)) {
        if (at + 2 == bytes.size() || (bytes[at + 2] != '[' && bytes[at + 2] != 'O')) {
            ++count;
        } else if (bytes[at + 2] == '[') {
            std::size_t final = at + 3;
            while (final < bytes.size() && bytes[final] >= 0x20 && bytes[final] <= 0x3F) ++final;
            if (final < bytes.size() && std::string_view("MmIO~").find(bytes[final]) != std::string_view::npos) ++count;
        }
    }
    return count;
}

// Chunk lengths of 1 to 16 bytes, drawn from the input itself so that the
// fuzzer explores where the reads end.
std::vector<std::string_view> chunks(std::string_view input) {
    std::uint32_t state = 2166136261U;
    for (const char byte : input) state = (state ^ static_cast<std::uint8_t>(byte)) * 16777619U;
    std::vector<std::string_view> pieces;
    while (!input.empty()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t length = 1 + state % 16;
        pieces.push_back(input.substr(0, length));
        input.remove_prefix(std::min(length, input.size()));
    }
    return pieces;
}

// Feeds the pieces in turn, taking the keys after each, then lets the wait
// run out.
std::vector<Key> decodeInPieces(const std::vector<std::string_view>& pieces, KeyDecoder::Options options) {
    KeyDecoder decoder(options);
    std::vector<Key> keys;
    for (const auto piece : pieces) {
        decoder.feed(piece);
        checkInvariants(decoder);
        takeAll(decoder, keys);
    }
    decoder.expire();
    require(takeAll(decoder, keys) <= 1);
    require(decoder.buffered() == 0 && !decoder.pendingWait());
    return keys;
}

std::vector<std::string_view> singleBytes(std::string_view input) {
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < input.size(); ++i) pieces.push_back(input.substr(i, 1));
    return pieces;
}

// Each chunk followed by silence. Every expire gives at most one key. An Esc
// from the silence means the last ESC (or the last two) began a key of its
// own, so the bytes before it, followed by silence, give every key that came
// before the Esc. Esc keys during a chunk come only from the keyboard
// protocol's Esc and from ESC ESC.
void decodeWithSilences(const std::vector<std::string_view>& pieces, KeyDecoder::Options options) {
    KeyDecoder decoder(options);
    for (const auto piece : pieces) {
        std::vector<Key> keys;
        decoder.feed(piece);
        checkInvariants(decoder);
        takeAll(decoder, keys);
        require(countEsc(keys) <= protocolEscapes(piece) + doubleEscapes(piece));

        decoder.expire();
        require(decoder.buffered() == 0 && !decoder.pendingWait());
        const std::size_t fed = keys.size();
        require(takeAll(decoder, keys) <= 1);
        if (keys.size() > fed && keys.back() == kEscKey) {
            require(piece.back() == '\x1b');
            const auto endsWithoutEsc = [&](std::size_t escapes) {
                if (piece.size() < escapes || piece.substr(piece.size() - escapes).find_first_not_of('\x1b') !=
                                                  std::string_view::npos) {
                    return false;
                }
                auto before = decodeInPieces({piece.substr(0, piece.size() - escapes)}, options);
                before.push_back(kEscKey);
                return before == keys;
            };
            require(endsWithoutEsc(1) || endsWithoutEsc(2));
        }
    }
}

// The keys and the answer of the pieces fed with the start-up answers owed,
// the answer as "row;column", empty when none came; their time runs out
// after piece `overdueAfter` (never when it is past the last).
std::pair<std::vector<Key>, std::string> decodeAnswering(const std::vector<std::string_view>& pieces,
                                                         std::size_t overdueAfter = SIZE_MAX) {
    KeyDecoder decoder;
    decoder.awaitCursorReport(2);
    decoder.awaitDeviceAttributes();
    std::vector<Key> keys;
    std::string answer;
    const auto takeAnswer = [&] {
        if (const auto report = decoder.takeCursorReport()) {
            require(answer.empty() && !decoder.awaitingReport());
            require(report->row >= 2 && report->column >= 1);
            answer = std::to_string(report->row) + ";" + std::to_string(report->column);
        }
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        decoder.feed(pieces[i]);
        checkInvariants(decoder);
        takeAll(decoder, keys);
        takeAnswer();
        if (i == overdueAfter) decoder.answersOverdue();
    }
    // A held ESC waits twice: its own wait, then the answer's.
    for (int wait = 0; wait < 2 && decoder.pendingWait(); ++wait) decoder.expire();
    takeAll(decoder, keys);
    takeAnswer();
    require(decoder.buffered() == 0 && !decoder.pendingWait());
    return {keys, answer};
}

// The answers owed, each chunk followed by silence long enough for every
// wait: nothing is left buffered after it, and no ESC gives two keys.
void decodeAnsweringWithSilences(const std::vector<std::string_view>& pieces) {
    KeyDecoder decoder;
    decoder.awaitCursorReport(2);
    decoder.awaitDeviceAttributes();
    std::size_t escapes = 0;
    std::vector<Key> keys;
    for (const auto piece : pieces) {
        decoder.feed(piece);
        checkInvariants(decoder);
        for (int wait = 0; wait < 2 && decoder.pendingWait(); ++wait) decoder.expire();
        require(decoder.buffered() == 0 && !decoder.pendingWait());
        takeAll(decoder, keys);
        escapes += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\x1b'));
        require(countEsc(keys) <= escapes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto pieces = chunks(input);
    const bool endsInEsc = !input.empty() && input.back() == '\x1b';
    for (const auto flavour :
         {quorl::KeyFlavour::Common, quorl::KeyFlavour::Sco, quorl::KeyFlavour::PuttyVt100, quorl::KeyFlavour::St}) {
        const KeyDecoder::Options options{.flavour = flavour};
        const auto whole = decodeInPieces({input}, options);
        require(decodeInPieces(singleBytes(input), options) == whole);
        require(decodeInPieces(pieces, options) == whole);
        require(countEsc(whole) <= protocolEscapes(input) + doubleEscapes(input) + (endsInEsc ? 1 : 0));
        decodeWithSilences(pieces, options);
    }
    const auto answered = decodeAnswering({input});
    require(decodeAnswering(singleBytes(input)) == answered);
    require(decodeAnswering(pieces) == answered);
    require(countEsc(answered.first) <= static_cast<std::size_t>(std::count(input.begin(), input.end(), '\x1b')));
    if (input.find('\x1b') == std::string_view::npos) {
        require(answered.first == decodeInPieces({input}, {}) && answered.second.empty());
    }
    if (!pieces.empty()) {
        // The answers' time running out after the first read.
        std::vector<std::string_view> firstThenBytes{pieces.front()};
        const auto rest = singleBytes(input.substr(pieces.front().size()));
        firstThenBytes.insert(firstThenBytes.end(), rest.begin(), rest.end());
        require(decodeAnswering(firstThenBytes, 0) == decodeAnswering(pieces, 0));
    }
    decodeAnsweringWithSilences(pieces);
    return 0;
}
