// The PC keyboard's rules for keys with Shift, Ctrl or Alt held, shared by
// every key source (terminal bytes, console key records): which scan code
// the BIOS reports for each combination, and which keys have none.
#pragma once

#include <cstdint>

#include "key.h"

namespace quorl::pc {

// Scan codes of the grey keys and function keys without modifiers.
enum ScanCode : std::uint8_t {
    ShiftTab = 15,
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up, PgUp,
    Left = 75, Centre, Right,
    End = 79, Down, PgDn, Ins, Del,
    F11 = 133, F12,
};

// Modifier bits, numbered as xterm numbers them (its parameter is 1 plus
// these).
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;

// The key the PC reports for an extended key (given by its plain scan code)
// with `modifiers` held. Shift leaves the grey keys as they are; Ctrl and
// Alt give their own codes, and with both held Alt wins, as the BIOS tests
// Alt first. A combination the PC has no code for is an unknown key.
Key modifiedKey(std::uint8_t plainScanCode, std::uint8_t modifiers);

// Whether `scanCode` is one of the plain codes modifiedKey knows.
bool isModifiableKey(std::uint8_t scanCode);

// Alt with a letter (either case) or a digit: its key's scan code, numbered
// along the rows of the keyboard. Anything else with Alt is an unknown key.
Key altKey(std::uint8_t character);

// A typed character as an ordinary key: ASCII as itself (DEL as Backspace,
// 8, the PC's one code for it), anything else as its code page 437 code
// from 128 up. The glyphs of codes below 32 (U+263A, U+2190...) are not
// taken for control keys, since a typed arrow must never be the Esc key;
// a character the PC has no code for is an unknown key.
Key typedKey(char32_t character);

}  // namespace quorl::pc
