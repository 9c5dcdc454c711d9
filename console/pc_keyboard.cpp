/*
 * Turns named keys, Alt combinations and typed characters into PC key codes. Named keys are looked
 * up by plain scan code and the modifiers pick a column; Alt with a letter or digit is computed
 * from keyboard rows; other characters go through code page 437. No state is kept between calls,
 * and input without a PC code yields an unknown key.
 */
#include "pc_keyboard.h"

#include <string_view>

#include "cp437.h"

namespace quorl::pc {
namespace {

// The PC's scan codes for a key with Shift, Ctrl or Alt held; 0 where the
// PC has none.
struct ModifiedCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedCodes kModifiedCodes[] = {
    {Home, Home, 119, 151},  {Up, Up, 141, 152},       {PgUp, PgUp, 132, 153},
    {Left, Left, 115, 155},  {Centre, Centre, 0, 0},   {Right, Right, 116, 157},
    {End, End, 117, 159},    {Down, Down, 145, 160},   {PgDn, PgDn, 118, 161},
    {Ins, Ins, 146, 162},    {Del, Del, 147, 163},     {ShiftTab, ShiftTab, 0, 0},
    {F1, 84, 94, 104},       {F2, 85, 95, 105},        {F3, 86, 96, 106},
    {F4, 87, 97, 107},       {F5, 88, 98, 108},        {F6, 89, 99, 109},
    {F7, 90, 100, 110},      {F8, 91, 101, 111},       {F9, 92, 102, 112},
    {F10, 93, 103, 113},     {F11, 135, 137, 139},     {F12, 136, 138, 140},
};

struct KeyboardRow {
    std::string_view keys;
    std::uint8_t firstScanCode;
};
// A key's code is its row's first code plus its position: 'd' is at 2 in the second row, so 30 + 2
// = 32.
constexpr KeyboardRow kAltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120},
};

const ModifiedCodes* find(std::uint8_t plainScanCode) {
    for (const auto& codes : kModifiedCodes) {
        if (codes.plain == plainScanCode) return &codes;
    }
    return nullptr;
}

}  // namespace

// True also for keys whose ctrl and alt entries are 0, so modifiedKey() can still return an
// unknown key.
bool isModifiableKey(std::uint8_t scanCode) { return find(scanCode) != nullptr; }

Key modifiedKey(std::uint8_t plainScanCode, std::uint8_t modifiers) {
    const ModifiedCodes* codes = find(plainScanCode);
    if (codes == nullptr) return Key::unknown();
    // Alt outranks Ctrl, and Ctrl outranks Shift: Up with Ctrl and Alt gives 152, not 141.
    const std::uint8_t code = (modifiers & kAlt) != 0    ? codes->alt
                              : (modifiers & kCtrl) != 0  ? codes->ctrl
                              : (modifiers & kShift) != 0 ? codes->shift
                                                          : codes->plain;
    return code == 0 ? Key::unknown() : Key::extended(code);
}

Key altKey(std::uint8_t character) {
    // The rows hold lower case only, so capitals are folded before the search.
    const char lower = static_cast<char>(character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character);
    for (const auto& row : kAltRows) {
        if (const auto at = row.keys.find(lower); at != std::string_view::npos) {
            return Key::extended(static_cast<std::uint8_t>(row.firstScanCode + at));
        }
    }
    return Key::unknown();
}

Key typedKey(char32_t character) {
    if (character == 0x7F) return Key::ordinary(0x08);
    if (character < 0x80) return Key::ordinary(static_cast<std::uint8_t>(character));
    const auto code = unicodeToCp437(character);
    // A character beyond ASCII must not turn into a control code or an ASCII key, so results below
    // 0x80 are refused.
    if (!code || *code < 0x80) return Key::unknown();
    return Key::ordinary(*code);
}

}  // namespace quorl::pc
