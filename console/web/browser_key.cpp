#include "browser_key.h"

#include <algorithm>

#include "pc_keyboard.h"

namespace quorl {
namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t scanCode;
};

// The grey keys and function keys, by the names KeyboardEvent.key gives
// them. "Clear" is the keypad's 5 with Num Lock off.
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", pc::Up},     {"ArrowDown", pc::Down}, {"ArrowLeft", pc::Left}, {"ArrowRight", pc::Right},
    {"Home", pc::Home},      {"End", pc::End},        {"PageUp", pc::PgUp},    {"PageDown", pc::PgDn},
    {"Insert", pc::Ins},     {"Delete", pc::Del},     {"Clear", pc::Centre},   {"F1", pc::F1},
    {"F2", pc::F2},          {"F3", pc::F3},          {"F4", pc::F4},          {"F5", pc::F5},
    {"F6", pc::F6},          {"F7", pc::F7},          {"F8", pc::F8},          {"F9", pc::F9},
    {"F10", pc::F10},        {"F11", pc::F11},        {"F12", pc::F12},
};

// The keys that type a control character on the PC.
struct ControlKey {
    std::string_view name;
    std::uint8_t plain, ctrl;  // 0: the PC has no code for it
};
constexpr ControlKey kControlKeys[] = {
    {"Escape", 27, 27},
    {"Enter", 13, 10},
    {"Backspace", 8, 127},
    {"Tab", 9, 0},
};

// The one code point of a key that types a character, or nothing.
std::optional<char32_t> singleCharacter(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (utf8.size() != length) return std::nullopt;
    char32_t character = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        character = (character << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    return character;
}

// Ctrl with a letter, or with one of the keys beside them that the PC
// turns into a control code ([ \ ] give 27, 28, 29).
std::optional<Key> controlCharacter(char32_t character) {
    if (character >= 'a' && character <= 'z') return Key::ordinary(static_cast<std::uint8_t>(character - 'a' + 1));
    if (character >= 'A' && character <= 'Z') return Key::ordinary(static_cast<std::uint8_t>(character - 'A' + 1));
    if (character >= '[' && character <= ']') return Key::ordinary(static_cast<std::uint8_t>(character - '[' + 27));
    return std::nullopt;
}

}  // namespace

std::optional<Key> browserKey(std::string_view keyName, std::uint8_t modifiers) {
    const bool ctrl = (modifiers & pc::kCtrl) != 0;
    const bool alt = (modifiers & pc::kAlt) != 0;
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == keyName) return pc::modifiedKey(named.scanCode, modifiers);
    }
    if (keyName == "Tab" && (modifiers & pc::kShift) != 0 && !ctrl && !alt) return Key::extended(pc::ShiftTab);
    for (const ControlKey& control : kControlKeys) {
        if (control.name != keyName) continue;
        const std::uint8_t code = alt ? 0 : ctrl ? control.ctrl : control.plain;
        return code == 0 ? Key::unknown() : Key::ordinary(code);
    }
    const std::optional<char32_t> character = singleCharacter(keyName);
    if (!character) {
        // A key that types several code points (a lam-alef, a letter with a
        // combining accent) is a key the PC has not; the key names of the
        // browser's own (Shift, Control, Dead, Process...) are ASCII.
        const bool typed = std::any_of(keyName.begin(), keyName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return typed ? std::optional<Key>(Key::unknown()) : std::nullopt;
    }
    // Ctrl and Alt together is AltGr on many layouts: what it types counts.
    if (alt && !ctrl) return pc::altKey(*character < 0x80 ? static_cast<std::uint8_t>(*character) : 0);
    if (ctrl && !alt) {
        if (const auto key = controlCharacter(*character)) return key;
        return Key::unknown();
    }
    return pc::typedKey(*character);
}

}  // namespace quorl
