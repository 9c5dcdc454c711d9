// The page's reading of browser keys as PC keys: the program's own keys,
// the PC's codes for modifiers, and the keys that are no key of their own.
#include "browser_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "pc_keyboard.h"

namespace quorl {
namespace {

struct Case {
    std::string_view name;
    std::uint8_t modifiers;
    std::optional<Key> expected;
};

constexpr std::uint8_t kShift = pc::kShift, kAlt = pc::kAlt, kCtrl = pc::kCtrl;

TEST(BrowserKey, ReadsAsThePcKeyboard) {
    const Case cases[] = {
        {"ArrowUp", 0, Key::extended(72)}, {"ArrowRight", 0, Key::extended(77)}, {"ArrowLeft", 0, Key::extended(75)},
        {"ArrowDown", 0, Key::extended(80)}, {"Home", 0, Key::extended(71)}, {"PageUp", 0, Key::extended(73)},
        {"PageDown", 0, Key::extended(81)}, {"Insert", 0, Key::extended(82)}, {"Delete", 0, Key::extended(83)},
        {"F1", 0, Key::extended(59)}, {"+", kShift, Key::ordinary('+')}, {"Escape", 0, Key::ordinary(27)},
        // Shift leaves the grey keys alone; Ctrl and Alt give the PC's own codes.
        {"ArrowUp", kShift, Key::extended(72)}, {"Home", kCtrl, Key::extended(119)}, {"F1", kShift, Key::extended(84)},
        {"F1", kAlt, Key::extended(104)}, {"Clear", kCtrl, Key::unknown()},
        // Control characters: Ctrl+C is a key of code 3, Ctrl+[ is Esc as on the PC.
        {"c", kCtrl, Key::ordinary(3)}, {"C", kCtrl | kShift, Key::ordinary(3)}, {"[", kCtrl, Key::ordinary(27)},
        {"Enter", 0, Key::ordinary(13)}, {"Enter", kCtrl, Key::ordinary(10)}, {"Backspace", 0, Key::ordinary(8)},
        {"Backspace", kCtrl, Key::ordinary(127)}, {"Tab", kShift, Key::extended(15)}, {"Escape", kAlt, Key::unknown()},
        {"1", kCtrl, Key::unknown()},
        // Alt with a letter or digit: its scan code; AltGr (Ctrl+Alt) types.
        {"x", kAlt, Key::extended(45)}, {"1", kAlt, Key::extended(120)}, {"@", kCtrl | kAlt, Key::ordinary('@')},
        // A character outside ASCII by its code page 437 code, or unknown.
        {"\xC3\xA9", 0, Key::ordinary(0x82)}, {"\xE2\x82\xAC", 0, Key::unknown()},
        {"\xD9\x84\xD8\xA7", 0, Key::unknown()}, {"e\xCC\x81", 0, Key::unknown()},
        {"H", kShift, Key::ordinary('H')}, {"F13", 0, std::nullopt},
        // No key of their own.
        {"Shift", kShift, std::nullopt}, {"Control", kCtrl, std::nullopt}, {"Dead", 0, std::nullopt},
        {"Unidentified", 0, std::nullopt}, {"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserKey(c.name, c.modifiers), c.expected) << c.name << " with modifiers " << int(c.modifiers);
    }
}

}  // namespace
}  // namespace quorl
