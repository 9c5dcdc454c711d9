// Code page 437, the character set of the PC text screen: each of its 256
// codes as a Unicode glyph, the way back for keys typed as UTF-8, and the
// ASCII stand-ins drawn where the terminal cannot show Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorl {

// The glyph the PC draws for a code. Codes below 32 and 127 are glyphs too
// (arrows, card suits...), never control codes; 0 draws as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code of a typed character, if it has one.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// A printable ASCII character that keeps the picture readable without
// Unicode: double lines as '=' and '|', corners as '+', half blocks as '#'.
char cp437ToAscii(std::uint8_t code);

void appendUtf8(std::string& out, char32_t character);

}  // namespace quorl
