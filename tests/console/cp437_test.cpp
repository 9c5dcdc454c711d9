// Code page 437 both ways, and the ASCII stand-ins.
#include <set>

#include <gtest/gtest.h>

#include "cp437.h"

namespace quorl {
namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBack) {
    std::set<char32_t> glyphs;
    // Code 0 is left out because it shares the space with code 32, so the insert into the set
    // would fail; it is checked by itself after the loop. The way back is asked only from 32 up:
    // for 1 to 31 a glyph of their own is enough.
    for (int code = 1; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char32_t glyph = cp437ToUnicode(byte);
        EXPECT_GE(glyph, 0x20U) << "code " << code << " must never be a control character";
        EXPECT_TRUE(glyphs.insert(glyph).second) << "code " << code;
        if (code >= 32) {
            EXPECT_EQ(unicodeToCp437(glyph), byte) << "code " << code;
        }
    }
    EXPECT_EQ(cp437ToUnicode(0), U' ');
}

// The round trip above would still pass with two glyphs swapped in both directions; these pairs
// pin which code has which glyph.
TEST(Cp437, GlyphsOfTheSwitchPanel) {
    const std::pair<int, char32_t> glyphs[] = {
        {24, U'\u2191'},  {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},  {186, U'\u2551'}, {187, U'\u2557'},
        {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {220, U'\u2584'}, {223, U'\u2580'},
        {16, U'\u25BA'},  {17, U'\u25C4'},  {127, U'\u2302'}, {255, U'\u00A0'}, {128, U'\u00C7'}, {225, U'\u00DF'},
    };
    for (const auto& [code, glyph] : glyphs) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)), glyph) << code;
    EXPECT_EQ(unicodeToCp437(U'\u2603'), std::nullopt);  // a snowman is not on the PC
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepThePictureReadable) {
    for (int code = 0; code < 256; ++code) {
        const char c = cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_GE(c, ' ') << code;
        EXPECT_LE(c, '~') << code;
    }
    // A knob must not look like the empty half of its switch.
    EXPECT_NE(cp437ToAscii(223), ' ');
    EXPECT_NE(cp437ToAscii(220), ' ');
    EXPECT_EQ(cp437ToAscii(24), '^');
    EXPECT_EQ(cp437ToAscii(201), '+');
    EXPECT_EQ(cp437ToAscii(205), '=');
    EXPECT_EQ(cp437ToAscii(186), '|');
}

// One character for each UTF-8 length, from one to four bytes. U+00C7 is 11000111 in binary: its
// top two bits go into the lead byte, C3, and its low six into the second, 87.
TEST(Cp437, Utf8Encoding) {
    const std::pair<char32_t, const char*> cases[] = {
        {U'A', "A"}, {U'\u00C7', "\xC3\x87"}, {U'\u2550', "\xE2\x95\x90"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
    for (const auto& [character, bytes] : cases) {
        std::string out;
        appendUtf8(out, character);
        EXPECT_EQ(out, bytes);
    }
}

}  // namespace
}  // namespace quorl
