// Key records of the Windows console to PC keys, as one table: every key of
// the key table in the forms Windows and wine give it, ordinary keys whose
// codes equal scan codes, Ctrl, Alt, AltGr, Shift, records that are no key,
// and characters code page 437 has or lacks.
#include <gtest/gtest.h>

#include <vector>

#include "key_record.h"

namespace quorl {
namespace {

// Tells the grey keys from the keypad with NumLock off, which sends the same virtual keys. It
// matters most with Alt: Alt+End with this bit is a key at once, without it a possible digit of a
// character code.
constexpr DWORD kEnhanced = ENHANCED_KEY;
constexpr DWORD kShift = SHIFT_PRESSED;
// Left Ctrl only; the Ctrl+Home row uses the right one, so that both bits are covered.
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt and left Ctrl together. Either bit alone is an ordinary
// modifier, as in the row for Alt+Q with the right Alt, so code that looks for AltGr has to find
// both.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// A character of 0 means that the record types nothing, which is how the rows for dead keys and
// grey keys are written. Characters that arrive without a key have virtual key and scan code 0,
// and one beyond 65,535 needs two calls, one for each surrogate.
KEY_EVENT_RECORD down(WORD virtualKey, WORD scanCode, wchar_t character = 0, DWORD state = 0, WORD repeats = 1) {
    KEY_EVENT_RECORD record{};
    record.bKeyDown = TRUE;
    record.wRepeatCount = repeats;
    record.wVirtualKeyCode = virtualKey;
    record.wVirtualScanCode = scanCode;
    record.uChar.UnicodeChar = character;
    record.dwControlKeyState = state;
    return record;
}

KEY_EVENT_RECORD up(KEY_EVENT_RECORD record) {
    record.bKeyDown = FALSE;
    return record;
}

// The two kinds share their numbers: ext(72) is Up and ord(72) is the letter H. Choosing the wrong
// helper in a row therefore changes the key, not just its spelling.
Key ext(std::uint8_t scanCode) { return Key::extended(scanCode); }
Key ord(std::uint8_t character) { return Key::ordinary(character); }

struct Case {
    const char* label;
    // One sequence for one reader, in order. What a record gives can depend on those before it, as
    // with dead keys, surrogate pairs and digits typed under Alt.
    std::vector<KEY_EVENT_RECORD> records;
    // Need not match the records in number: a release gives no key, a dead key and its letter give
    // one, and a record with a repeat count of 3 gives three.
    std::vector<Key> keys;
};

// Expected codes follow patterns that help when adding rows. Plain grey keys keep their scan code
// (Up, 0x48, is 72), and with Alt they are 80 higher (152). Alt with a letter is the letter's scan
// code (X, 0x2D, is 45), while Alt+1 is 120. Keypad digits under Alt with NumLock off stay
// undecided: if the release of Alt brings a character, only that counts; if it brings none, or
// another key comes first, they turn into Alt+End and the like. A row that ends before either
// happens expects nothing.
const Case kCases[] = {
    // The key table, as Windows reports the grey keys and as wine does.
    {"Up", {down(VK_UP, 0x48, 0, kEnhanced)}, {ext(72)}},
    {"Up, wine: no ENHANCED_KEY", {down(VK_UP, 0x48)}, {ext(72)}},
    {"Down", {down(VK_DOWN, 0x50, 0, kEnhanced)}, {ext(80)}},
    {"Left", {down(VK_LEFT, 0x4B, 0, kEnhanced)}, {ext(75)}},
    {"Right", {down(VK_RIGHT, 0x4D, 0, kEnhanced)}, {ext(77)}},
    {"Home", {down(VK_HOME, 0x47, 0, kEnhanced)}, {ext(71)}},
    {"End", {down(VK_END, 0x4F, 0, kEnhanced)}, {ext(79)}},
    {"PgUp", {down(VK_PRIOR, 0x49, 0, kEnhanced)}, {ext(73)}},
    {"PgDn", {down(VK_NEXT, 0x51, 0, kEnhanced)}, {ext(81)}},
    {"Ins", {down(VK_INSERT, 0x52, 0, kEnhanced)}, {ext(82)}},
    {"Del", {down(VK_DELETE, 0x53, 0, kEnhanced)}, {ext(83)}},
    {"F1", {down(VK_F1, 0x3B)}, {ext(59)}},
    {"F10", {down(VK_F10, 0x44)}, {ext(68)}},
    {"F11: the PC's code, not the key's", {down(VK_F11, 0x57)}, {ext(133)}},
    {"F12", {down(VK_F12, 0x58)}, {ext(134)}},
    {"keypad 5 without NumLock", {down(VK_CLEAR, 0x4C)}, {ext(76)}},
    {"plus", {down(VK_OEM_PLUS, 0x0D, L'+', kShift)}, {ord('+')}},
    {"keypad plus", {down(VK_ADD, 0x4E, L'+')}, {ord('+')}},
    {"Esc as Windows gives it", {down(VK_ESCAPE, 0x01, 0x1B)}, {ord(27)}},
    {"Esc as wine gives it, without its character", {down(VK_ESCAPE, 0x01)}, {ord(27)}},
    {"Enter, Backspace, Tab, Space",
     {down(VK_RETURN, 0x1C, L'\r'), down(VK_BACK, 0x0E, L'\b'), down(VK_TAB, 0x0F, L'\t'), down(VK_SPACE, 0x39, L' ')},
     {ord(13), ord(8), ord(9), ord(32)}},
    {"a, Z, 1", {down('A', 0x1E, L'a'), down('Z', 0x2C, L'Z', kShift), down('1', 0x02, L'1')},
     {ord('a'), ord('Z'), ord('1')}},
    // Typed characters whose codes are scan codes of the table stay characters.
    {"H M K P G ; I Q R S",
     {down('H', 0x23, L'H', kShift), down('M', 0x32, L'M', kShift), down('K', 0x25, L'K', kShift),
      down('P', 0x19, L'P', kShift), down('G', 0x22, L'G', kShift), down(VK_OEM_1, 0x27, L';'),
      down('I', 0x17, L'I', kShift), down('Q', 0x10, L'Q', kShift), down('R', 0x13, L'R', kShift),
      down('S', 0x1F, L'S', kShift)},
     {ord(72), ord(77), ord(75), ord(80), ord(71), ord(59), ord(73), ord(81), ord(82), ord(83)}},
    // Ctrl.
    {"Ctrl+C is the character 3", {down('C', 0x2E, 3, kCtrl)}, {ord(3)}},
    {"Ctrl+A", {down('A', 0x1E, 1, kCtrl)}, {ord(1)}},
    {"Ctrl+Left", {down(VK_LEFT, 0x4B, 0, kCtrl)}, {ext(115)}},
    {"Ctrl+Home, right Ctrl", {down(VK_HOME, 0x47, 0, RIGHT_CTRL_PRESSED | kEnhanced)}, {ext(119)}},
    {"Ctrl+Up", {down(VK_UP, 0x48, 0, kCtrl)}, {ext(141)}},
    {"Ctrl+F1", {down(VK_F1, 0x3B, 0, kCtrl)}, {ext(94)}},
    {"Ctrl+keypad 5 has no code", {down(VK_CLEAR, 0x4C, 0, kCtrl)}, {Key::unknown()}},
    // Alt, which wins over Ctrl.
    {"Alt+X", {down('X', 0x2D, L'x', kAlt)}, {ext(45)}},
    {"Alt+Q, right Alt", {down('Q', 0x10, L'q', RIGHT_ALT_PRESSED)}, {ext(16)}},
    {"Alt+1", {down('1', 0x02, L'1', kAlt)}, {ext(120)}},
    {"Ctrl+Alt+A", {down('A', 0x1E, 0, kAlt | kCtrl)}, {ext(30)}},
    {"Alt+Up", {down(VK_UP, 0x48, 0, kAlt | kEnhanced)}, {ext(152)}},
    {"Alt+F1", {down(VK_F1, 0x3B, 0, kAlt)}, {ext(104)}},
    {"Ctrl+Alt+Left", {down(VK_LEFT, 0x4B, 0, kAlt | kCtrl)}, {ext(155)}},
    {"Ctrl+Esc as wine gives it, without its character, is not Esc", {down(VK_ESCAPE, 0x01, 0, kCtrl)},
     {Key::unknown()}},
    {"Alt+minus has no code", {down(VK_OEM_MINUS, 0x0C, L'-', kAlt)}, {Key::unknown()}},
    {"Alt+Esc is not Esc", {down(VK_ESCAPE, 0x01, 0x1B, kAlt)}, {Key::unknown()}},
    {"AltGr types a character", {down('Q', 0x10, L'@', kAltGr)}, {ord('@')}},
    // Shift leaves the grey keys alone.
    {"Shift+Up", {down(VK_UP, 0x48, 0, kShift)}, {ext(72)}},
    {"Shift+Del", {down(VK_DELETE, 0x53, 0, kShift | kEnhanced)}, {ext(83)}},
    {"Shift+F1", {down(VK_F1, 0x3B, 0, kShift)}, {ext(84)}},
    {"Shift+Tab", {down(VK_TAB, 0x0F, L'\t', kShift)}, {ext(15)}},
    // Not keys.
    {"key-ups",
     {up(down(VK_UP, 0x48, 0, kEnhanced)), up(down('A', 0x1E, L'a')), up(down(VK_ESCAPE, 0x01, 0x1B))},
     {}},
    {"modifiers and locks on their own",
     {down(VK_SHIFT, 0x2A, 0, kShift), down(VK_CONTROL, 0x1D, 0, kCtrl), down(VK_MENU, 0x38, 0, kAlt),
      down(VK_LWIN, 0x5B, 0, kEnhanced), down(VK_CAPITAL, 0x3A, 0, CAPSLOCK_ON), down(VK_NUMLOCK, 0x45, 0, NUMLOCK_ON),
      down(VK_SCROLL, 0x46, 0, SCROLLLOCK_ON)},
     {}},
    {"Ctrl+Break, a console event", {down(VK_CANCEL, 0x46, 0, kCtrl | kEnhanced)}, {}},
    {"Alt+keypad 1 3 0: the character comes with the release of Alt",
     {down(VK_MENU, 0x38, 0, kAlt), down(VK_NUMPAD1, 0x4F, 0, kAlt | NUMLOCK_ON),
      down(VK_NUMPAD3, 0x51, 0, kAlt | NUMLOCK_ON), down(VK_NUMPAD0, 0x52, 0, kAlt | NUMLOCK_ON),
      up(down(VK_MENU, 0x38, L'\u00e9'))},
     {ord(0x82)}},
    {"Alt+keypad 1 3 0 with NumLock off: End, PgDn, Ins without ENHANCED_KEY are digits",
     {down(VK_MENU, 0x38, 0, kAlt), down(VK_END, 0x4F, 0, kAlt), down(VK_NEXT, 0x51, 0, kAlt),
      down(VK_INSERT, 0x52, 0, kAlt), up(down(VK_MENU, 0x38, L'\u00e9'))},
     {ord(0x82)}},
    {"Alt+keypad 8 4 5 6 2 9 7 with NumLock off: digits too",
     {down(VK_UP, 0x48, 0, kAlt), down(VK_LEFT, 0x4B, 0, kAlt), down(VK_CLEAR, 0x4C, 0, kAlt),
      down(VK_RIGHT, 0x4D, 0, kAlt), down(VK_DOWN, 0x50, 0, kAlt), down(VK_PRIOR, 0x49, 0, kAlt),
      down(VK_HOME, 0x47, 0, kAlt)},
     {}},
    {"Alt+keypad 1 3 with NumLock off where nothing composes them (Windows Terminal): Alt+End, Alt+PgDn",
     {down(VK_MENU, 0x38, 0, kAlt), down(VK_END, 0x4F, 0, kAlt), up(down(VK_END, 0x4F, 0, kAlt)),
      down(VK_MENU, 0x38, 0, kAlt), down(VK_NEXT, 0x51, 0, kAlt), up(down(VK_MENU, 0x38, 0))},
     {ext(159), ext(161)}},
    {"Alt+keypad 1 with NumLock off, then Alt+X before Alt is let go",
     {down(VK_END, 0x4F, 0, kAlt), down('X', 0x2D, L'x', kAlt)},
     {ext(159), ext(45)}},
    {"Alt+keypad digits with NumLock on and no character at the release: nothing",
     {down(VK_NUMPAD1, 0x4F, 0, kAlt | NUMLOCK_ON), up(down(VK_MENU, 0x38, 0, NUMLOCK_ON))},
     {}},
    {"Alt+grey End, PgDn, Ins: keys of their own",
     {down(VK_END, 0x4F, 0, kAlt | kEnhanced), down(VK_NEXT, 0x51, 0, kAlt | kEnhanced),
      down(VK_INSERT, 0x52, 0, kAlt | kEnhanced)},
     {ext(159), ext(161), ext(162)}},
    // Characters: code page 437 codes from 128 up, unknown where it has none.
    {"e acute", {down(0, 0, L'\u00e9')}, {ord(0x82)}},
    {"light shade", {down(0, 0, L'\u2591')}, {ord(0xB0)}},
    {"euro sign: not in code page 437", {down(0, 0, L'\u20ac')}, {Key::unknown()}},
    {"smiley: a glyph of code 1, never typed as Ctrl+A", {down(0, 0, L'\u263a')}, {Key::unknown()}},
    {"a character beyond 65,535 is one unknown key", {down(0, 0, 0xD83D), down(0, 0, 0xDE00)}, {Key::unknown()}},
    {"half of a surrogate pair, then a", {down(0, 0, 0xD83D), down('A', 0x1E, L'a')}, {Key::unknown(), ord('a')}},
    {"U+1001B and U+1002B: neither Esc nor plus",
     {down(0, 0, 0xD800), down(0, 0, 0xDC1B), down(0, 0, 0xD800), down(0, 0, 0xDC2B)},
     {Key::unknown(), Key::unknown()}},
    {"a lone low surrogate", {down(0, 0, 0xDE00)}, {Key::unknown()}},
    {"keys without a PC code", {down(VK_F13, 0x64), down(VK_APPS, 0x5D, 0, kEnhanced)},
     {Key::unknown(), Key::unknown()}},
    // Dead keys: the first record types nothing, the next key the character.
    {"^ then e, a dead key on its own key",
     {down(VK_OEM_6, 0x1A), up(down(VK_OEM_6, 0x1A)), down('E', 0x12, L'\u00ea')},
     {ord(0x88)}},
    {"Shift+6 then e, US-International", {down('6', 0x07, 0, kShift), down('E', 0x12, L'\u00ea')}, {ord(0x88)}},
    {"AltGr dead key, then a", {down(VK_OEM_PLUS, 0x1B, 0, kAltGr), down('A', 0x1E, L'\u00e3')}, {Key::unknown()}},
    {"a dead key on VK_OEM_8, then e", {down(VK_OEM_8, 0x29), down('E', 0x12, L'\u00ea')}, {ord(0x88)}},
    {"AltGr+3, a dead key of the layout (Czech), then e: one key, not Alt+3 and e",
     {down('3', 0x04, 0, kAltGr), up(down('3', 0x04, 0, kAltGr)), down('E', 0x12, L'\u00ea')}, {ord(0x88)}},
    {"AltGr+0, a dead key of the layout, then a space: the accent alone",
     {down('0', 0x0B, 0, kAltGr), down(VK_SPACE, 0x39, L'\u02dd')}, {Key::unknown()}},
    {"AltGr+1, no dead key of the layout, types nothing: Alt+1, a key", {down('1', 0x02, 0, kAltGr)}, {ext(120)}},
    {"AltGr+Q that types nothing: Alt+Q, a key", {down('Q', 0x10, 0, kAltGr)}, {ext(16)}},
    {"^ then x: both characters",
     {down(VK_OEM_6, 0x1A), down('X', 0x2D, L'^'), down('X', 0x2D, L'x')},
     {ord('^'), ord('x')}},
    {"Ctrl+1 has no code but is a key", {down('1', 0x02, 0, kCtrl)}, {Key::unknown()}},
    {"Ctrl+semicolon has no code but is a key", {down(VK_OEM_1, 0x27, 0, kCtrl)}, {Key::unknown()}},
    // Keys the PC would never report.
    {"Pause, Print Screen", {down(VK_PAUSE, 0x45), down(VK_SNAPSHOT, 0x37, 0, kEnhanced)}, {}},
    {"volume, media, browser and launch keys",
     {down(VK_VOLUME_MUTE, 0x20, 0, kEnhanced), down(VK_VOLUME_DOWN, 0x2E, 0, kEnhanced),
      down(VK_VOLUME_UP, 0x30, 0, kEnhanced), down(VK_MEDIA_PLAY_PAUSE, 0x22, 0, kEnhanced),
      down(VK_BROWSER_BACK, 0x6A, 0, kEnhanced), down(VK_LAUNCH_MAIL, 0x6C, 0, kEnhanced)},
     {}},
    {"an input method's keys",
     {down(0x19, 0x1D), down(0x15, 0x38), down(VK_CONVERT, 0x79), down(VK_NONCONVERT, 0x7B)},
     {}},
    // Repeats.
    {"Up held: the repeat count", {down(VK_UP, 0x48, 0, kEnhanced, 3)}, {ext(72), ext(72), ext(72)}},
    {"a repeat count of 0 is one key", {down('X', 0x2D, L'x', 0, 0)}, {ord('x')}},
};

// The layout the table is read with: the Czech one's dead keys on AltGr+2
// to AltGr+0 (the US layout, wine's, has none).
bool czechDeadKeys(const KEY_EVENT_RECORD& record) {
    // Compares with the whole mask, since a test for any common bit would also accept left Ctrl
    // alone. Further bits, such as Shift, do not prevent a match.
    const bool altGr = (record.dwControlKeyState & kAltGr) == kAltGr;
    // The virtual keys of the digit row equal the characters '0' to '9', so the keypad's VK_NUMPAD
    // codes fall outside. AltGr+3 is thus a dead key and gives nothing until the next key, while
    // AltGr+1 is none and is read as Alt+1, code 120. VK_OEM_PLUS gets false here as well, yet its
    // row expects a single key for the two records.
    return altGr && record.wVirtualKeyCode >= '0' && record.wVirtualKeyCode <= '9' && record.wVirtualKeyCode != '1';
}

TEST(KeyRecords, ToPcKeys) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Passing the function makes the dead-key rows independent of the layout on the machine
        // that runs them. The reader is new for each case because some rows end with digits still
        // held, which would otherwise spill into the next row.
        KeyRecordReader reader(czechDeadKeys);
        std::vector<Key> keys;
        // Keys are added to the vector across calls, so its final content is the whole row's
        // result. No call follows the last record to release what the reader still holds.
        for (const KEY_EVENT_RECORD& record : c.records) reader.read(record, keys);
        EXPECT_EQ(keys.size(), c.keys.size());
        // The count has already been reported as a failure; skipping the row keeps the loop below
        // from indexing past the end of the shorter vector, and the remaining rows still run.
        if (keys.size() != c.keys.size()) continue;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Kind and code are checked separately, so a failure shows which one differs. The code
            // alone would not do, since Up and H are both 72.
            EXPECT_EQ(keys[i].kind, c.keys[i].kind) << "key " << i;
            EXPECT_EQ(keys[i].code, c.keys[i].code) << "key " << i;
        }
    }
}

// The layout's own answer, asked without changing the keyboard's state:
// the US layout (wine's) has no dead key on AltGr, and asking twice gives
// the same answer.
TEST(KeyRecords, TheLayoutIsAskedForAltGrDeadKeys) {
    // The same record as in the table's Czech row, where it is a dead key and gives no key of its
    // own. Here the answer has to come from the active layout.
    const KEY_EVENT_RECORD altGr3 = down('3', 0x04, 0, kAltGr);
    EXPECT_FALSE(layoutDeadKey(altGr3));
    // A query that left a dead key pending in the keyboard's state could answer differently the
    // second time.
    EXPECT_FALSE(layoutDeadKey(altGr3));
    // Made without a dead-key function, unlike the reader in the table test, so czechDeadKeys has
    // no part in this result.
    KeyRecordReader reader;
    std::vector<Key> keys;
    reader.read(altGr3, keys);
    // With no dead key and no character, the record counts as Alt+3: 122, two above the 120 of
    // Alt+1.
    EXPECT_EQ(keys, std::vector<Key>{ext(122)});
}

}  // namespace
}  // namespace quorl
