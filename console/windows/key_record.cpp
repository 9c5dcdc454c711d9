#include "key_record.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pc_keyboard.h"

namespace quorl {
namespace {

// The keys that type no character, by virtual key: the PC scan code each
// gives without modifiers. Shift, Ctrl and Alt turn these into their own
// codes by the PC's rules.
struct VirtualKeyCode {
    WORD virtualKey;
    std::uint8_t plainScanCode;
};
constexpr VirtualKeyCode kExtendedKeys[] = {
    {VK_UP, pc::Up},       {VK_DOWN, pc::Down},   {VK_LEFT, pc::Left},    {VK_RIGHT, pc::Right},
    {VK_HOME, pc::Home},   {VK_END, pc::End},     {VK_PRIOR, pc::PgUp},   {VK_NEXT, pc::PgDn},
    {VK_INSERT, pc::Ins},  {VK_DELETE, pc::Del},  {VK_CLEAR, pc::Centre}, {VK_F1, pc::F1},
    {VK_F2, pc::F2},       {VK_F3, pc::F3},       {VK_F4, pc::F4},        {VK_F5, pc::F5},
    {VK_F6, pc::F6},       {VK_F7, pc::F7},       {VK_F8, pc::F8},        {VK_F9, pc::F9},
    {VK_F10, pc::F10},     {VK_F11, pc::F11},     {VK_F12, pc::F12},
};

// Keys that are held with others or lock a state: never a key of their own.
constexpr WORD kNotKeys[] = {
    VK_SHIFT,  VK_CONTROL,  VK_MENU,     VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,
    VK_RMENU,  VK_CAPITAL,  VK_NUMLOCK,  VK_SCROLL, VK_LWIN,   VK_RWIN,
    // Ctrl+Break reaches the program as a console event, and an input
    // method's record stands for characters still being composed.
    VK_CANCEL, VK_PROCESSKEY,
    // The PC's Pause halts the machine and Print Screen prints the screen;
    // neither puts a key in the keyboard buffer.
    VK_PAUSE, VK_SNAPSHOT,
    // An input method's keys switch how later keys compose characters.
    0x15 /* VK_KANA, VK_HANGUL */, 0x16 /* VK_IME_ON */, 0x17 /* VK_JUNJA */, 0x18 /* VK_FINAL */,
    0x19 /* VK_KANJI, VK_HANJA */, 0x1A /* VK_IME_OFF */, VK_CONVERT, VK_NONCONVERT, VK_ACCEPT, VK_MODECHANGE,
    VK_SLEEP,
};

// Browser, volume, media and launch keys: the system's, not the program's.
bool isSystemKey(WORD virtualKey) { return virtualKey >= VK_BROWSER_BACK && virtualKey <= VK_LAUNCH_APP2; }

// Keys that type a character unless they are dead keys: letters, digits and
// the punctuation keys, whose virtual keys vary with the layout.
bool isCharacterKey(WORD virtualKey) {
    return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9') ||
           (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_3) || (virtualKey >= VK_OEM_4 && virtualKey <= VK_OEM_8) ||
           virtualKey == VK_OEM_102;
}

constexpr DWORD kAltPressed = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrlPressed = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

std::uint8_t modifiers(DWORD state) {
    std::uint8_t bits = 0;
    if ((state & SHIFT_PRESSED) != 0) bits |= pc::kShift;
    if ((state & kCtrlPressed) != 0) bits |= pc::kCtrl;
    if ((state & kAltPressed) != 0) bits |= pc::kAlt;
    return bits;
}

const VirtualKeyCode* extendedKey(WORD virtualKey) {
    const auto* found = std::find_if(std::begin(kExtendedKeys), std::end(kExtendedKeys),
                                     [&](const VirtualKeyCode& k) { return k.virtualKey == virtualKey; });
    return found == std::end(kExtendedKeys) ? nullptr : found;
}

bool isLetterOrDigit(WORD virtualKey) {
    return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
}

// The grey keys' twins on the keypad, which the keypad's digits type with
// NumLock off: the console marks the grey ones with ENHANCED_KEY.
constexpr WORD kKeypadNavigation[] = {
    VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR,
};

bool altAlone(DWORD state) { return (state & kAltPressed) != 0 && (state & kCtrlPressed) == 0; }

// A keypad digit while Alt alone is held is a digit of a character's code,
// which comes with the release of Alt.
bool isAltCodeDigit(WORD virtualKey, DWORD state) {
    return altAlone(state) && virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9;
}

// The same with NumLock off, where the keypad's digits are its navigation
// keys: digits only where the console composes them.
bool isAltCodeNavigation(WORD virtualKey, DWORD state) {
    return altAlone(state) && (state & ENHANCED_KEY) == 0 &&
           std::find(std::begin(kKeypadNavigation), std::end(kKeypadNavigation), virtualKey) !=
               std::end(kKeypadNavigation);
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// No code page 437 code has it: a lone half of a surrogate pair.
constexpr char32_t kNoCharacter = 0xFFFD;

// A function of a DLL this process has loaded.
template <typename Function>
Function loaded(const wchar_t* module, const char* name) {
    const HMODULE handle = GetModuleHandleW(module);
    return handle == nullptr ? nullptr
                             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// ToUnicodeEx from user32, loaded on the first question: a program that
// never meets an AltGr key without a character does without user32.
using ToUnicodeExFunction = int(WINAPI*)(UINT, UINT, const BYTE*, LPWSTR, int, UINT, HKL);

ToUnicodeExFunction toUnicodeEx() {
    static const ToUnicodeExFunction function = [] {
        return LoadLibraryW(L"user32.dll") == nullptr ? nullptr
                                                       : loaded<ToUnicodeExFunction>(L"user32.dll", "ToUnicodeEx");
    }();
    return function;
}

// The console's own layout where it names one (the user may switch it in
// the console window), else this thread's. GetConsoleKeyboardLayoutNameW is
// in kernel32, though mingw-w64's headers do not declare it.
HKL consoleLayout() {
    wchar_t name[KL_NAMELENGTH] = {};
    const auto consoleName = loaded<BOOL(WINAPI*)(LPWSTR)>(L"kernel32.dll", "GetConsoleKeyboardLayoutNameW");
    const auto load = loaded<HKL(WINAPI*)(LPCWSTR, UINT)>(L"user32.dll", "LoadKeyboardLayoutW");
    if (consoleName != nullptr && load != nullptr && consoleName(name)) {
        if (const HKL layout = load(name, KLF_NOTELLSHELL); layout != nullptr) return layout;
    }
    const auto threadLayout = loaded<HKL(WINAPI*)(DWORD)>(L"user32.dll", "GetKeyboardLayout");
    return threadLayout == nullptr ? nullptr : threadLayout(0);
}

// Leaves the keyboard's state as it is (Windows 10 1607 and later), so
// that the dead key still composes with the next key.
constexpr UINT kKeepKeyboardState = 4;

}  // namespace

bool layoutDeadKey(const KEY_EVENT_RECORD& record) {
    const ToUnicodeExFunction translate = toUnicodeEx();
    if (translate == nullptr) return false;
    const DWORD state = record.dwControlKeyState;
    std::array<BYTE, 256> keys{};
    constexpr BYTE kDown = 0x80;
    if ((state & SHIFT_PRESSED) != 0) keys[VK_SHIFT] = keys[VK_LSHIFT] = kDown;
    if ((state & LEFT_CTRL_PRESSED) != 0) keys[VK_CONTROL] = keys[VK_LCONTROL] = kDown;
    if ((state & RIGHT_CTRL_PRESSED) != 0) keys[VK_CONTROL] = keys[VK_RCONTROL] = kDown;
    if ((state & LEFT_ALT_PRESSED) != 0) keys[VK_MENU] = keys[VK_LMENU] = kDown;
    if ((state & RIGHT_ALT_PRESSED) != 0) keys[VK_MENU] = keys[VK_RMENU] = kDown;
    if ((state & CAPSLOCK_ON) != 0) keys[VK_CAPITAL] = 1;
    std::array<wchar_t, 8> typed{};
    return translate(record.wVirtualKeyCode, record.wVirtualScanCode, keys.data(), typed.data(),
                     static_cast<int>(typed.size()), kKeepKeyboardState, consoleLayout()) < 0;
}

void KeyRecordReader::takeHeldAltKeys(std::vector<Key>& keys) {
    keys.insert(keys.end(), heldAltKeys_.begin(), heldAltKeys_.end());
    heldAltKeys_.clear();
}

void KeyRecordReader::read(const KEY_EVENT_RECORD& record, std::vector<Key>& keys) {
    const WORD virtualKey = record.wVirtualKeyCode;
    const DWORD state = record.dwControlKeyState;
    const wchar_t character = record.uChar.UnicodeChar;

    if (!record.bKeyDown) {
        // Alt held while digits are typed on the keypad: the character of
        // that code arrives with the release of Alt.
        if (virtualKey == VK_MENU) {
            if (character != 0) {
                heldAltKeys_.clear();
                keys.push_back(pc::typedKey(character));
            } else {
                takeHeldAltKeys(keys);
            }
        }
        return;
    }
    if (std::find(std::begin(kNotKeys), std::end(kNotKeys), virtualKey) != std::end(kNotKeys)) return;
    if (isSystemKey(virtualKey)) return;
    if (!isAltCodeNavigation(virtualKey, state)) takeHeldAltKeys(keys);

    char32_t typed = character;
    if (isHighSurrogate(character)) {
        if (highSurrogate_ != 0) keys.push_back(Key::unknown());  // a half never completed
        highSurrogate_ = character;
        return;
    }
    if (const wchar_t high = std::exchange(highSurrogate_, 0); high != 0) {
        if (isLowSurrogate(character)) {
            typed = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (character - 0xDC00U);
        } else {
            keys.push_back(Key::unknown());
        }
    } else if (isLowSurrogate(character)) {
        typed = kNoCharacter;
    }
    // wine types Esc without its character.
    if (typed == 0 && virtualKey == VK_ESCAPE && (state & (kAltPressed | kCtrlPressed)) == 0) typed = 0x1B;

    // AltGr is Ctrl and the right Alt together; what it types is a character.
    const bool altGrHeld = (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0;
    // A dead key types nothing yet: the next key types the character, or
    // both. AltGr with a letter or digit that types nothing is Ctrl+Alt and
    // that key unless the layout makes a dead key of it.
    const bool plainOrAltGr = (state & (kAltPressed | kCtrlPressed)) == 0 || altGrHeld;
    if (typed == 0 && plainOrAltGr && isCharacterKey(virtualKey)) {
        if (!(altGrHeld && isLetterOrDigit(virtualKey)) || isDeadKey_(record)) return;
    }
    const bool altGr = altGrHeld && typed != 0;
    const bool alt = (state & kAltPressed) != 0 && !altGr;
    const VirtualKeyCode* extended = extendedKey(virtualKey);

    Key key = Key::unknown();
    if (alt) {
        if (isLetterOrDigit(virtualKey)) {
            key = pc::altKey(static_cast<std::uint8_t>(virtualKey));
        } else if (isAltCodeDigit(virtualKey, state)) {
            return;  // see the release of Alt
        } else if (isAltCodeNavigation(virtualKey, state)) {
            heldAltKeys_.push_back(pc::modifiedKey(extended->plainScanCode, modifiers(state)));
            return;  // see the release of Alt
        } else if (extended != nullptr) {
            key = pc::modifiedKey(extended->plainScanCode, modifiers(state));
        }
    } else if (typed != 0) {
        const bool shiftTab = virtualKey == VK_TAB && (state & SHIFT_PRESSED) != 0 && (state & kCtrlPressed) == 0;
        key = shiftTab ? Key::extended(pc::ShiftTab) : pc::typedKey(typed);
    } else if (extended != nullptr) {
        key = pc::modifiedKey(extended->plainScanCode, modifiers(state));
    }

    const auto repeats = static_cast<std::size_t>(std::max<int>(1, record.wRepeatCount));
    keys.insert(keys.end(), repeats, key);
}

}  // namespace quorl
