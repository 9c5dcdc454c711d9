// What the bytes of one key mean: a CSI or SS3 sequence by its parameters
// and final byte, the Linux console's ESC [ [ x, a UTF-8 character. The
// decoder finds where a key's bytes end and asks here what they are; these
// functions see whole sequences only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "key.h"

namespace quorl {

inline constexpr std::uint8_t kEscByte = 0x1B;

// Terminal families whose key sequences collide with the common forms and
// are therefore decoded only when TERM names them.
enum class KeyFlavour { Common, Sco, PuttyVt100 };

// Each takes the parameter bytes between the introducer and the final byte
// (`body`), and the modifiers an ESC before the sequence adds (`prefix`:
// Alt). Nothing for a sequence that is no key (a paste marker, a focus
// report); an unknown key for one that names no key known here.
std::optional<Key> csiKey(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix);
std::optional<Key> ss3Key(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix);
std::optional<Key> linuxConsoleKey(KeyFlavour flavour, char final, std::uint8_t prefix);

// How many continuation bytes follow a UTF-8 lead byte; nothing for a byte
// that leads no character.
std::optional<std::uint8_t> utf8ContinuationCount(std::uint8_t lead);

// The key of one whole UTF-8 character (lead and continuation bytes).
Key utf8Key(std::string_view bytes);

}  // namespace quorl
