// A small state machine finds where each key's bytes end; tables say what
// they mean. The grammar is that of terminal input (CSI parameters,
// intermediates and a final byte; SS3 and one byte; DCS and OSC strings)
// plus the forms terminals send outside it: the Linux console's ESC [ [ x,
// rxvt's keys ending in '$', and X10 mouse reports with three raw bytes.
#include "key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kBel = 0x07;

// Modifier bits as xterm numbers them; its parameter is 1 plus these.
constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAlt = 2;
constexpr std::uint8_t kCtrl = 4;

enum ScanCode : std::uint8_t {
    ShiftTab = 15,
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up, PgUp,
    Left = 75, Centre, Right,
    End = 79, Down, PgDn, Ins, Del,
    F11 = 133, F12,
};

// What a sequence names before the modifiers it reports are applied.
struct Meaning {
    enum class Kind : std::uint8_t { Scan, Character, Report };
    Kind kind;
    std::uint8_t code;
    std::uint8_t modifiers;  // implied by the form itself (rxvt)
};

constexpr Meaning scan(std::uint8_t code, std::uint8_t modifiers = 0) {
    return {Meaning::Kind::Scan, code, modifiers};
}
constexpr Meaning character(std::uint8_t code) { return {Meaning::Kind::Character, code, 0}; }
constexpr Meaning report() { return {Meaning::Kind::Report, 0, 0}; }

// The PC's scan codes for a key with Shift, Ctrl or Alt held; 0 where the
// PC has none. Shift leaves the grey keys as they are.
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

// Alt with a letter or digit gives its key's scan code, numbered along the
// rows of the keyboard.
struct KeyboardRow {
    std::string_view keys;
    std::uint8_t firstScanCode;
};
constexpr KeyboardRow kAltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120},
};

// Which introducer a final byte follows.
constexpr std::uint8_t kCsi = 1;
constexpr std::uint8_t kSs3 = 2;
constexpr std::uint8_t kCsiOrSs3 = kCsi | kSs3;
constexpr std::uint8_t kLinuxCsi = 4;  // ESC [ [

// Keys named by their final byte. A row of a flavour other than Common
// wins over a Common row under that flavour only.
struct FinalRow {
    std::uint8_t introducers;
    char final;
    Meaning meaning;
    KeyFlavour flavour = KeyFlavour::Common;
};
constexpr FinalRow kFinalKeys[] = {
    {kCsiOrSs3, 'A', scan(Up)},
    {kCsiOrSs3, 'B', scan(Down)},
    {kCsiOrSs3, 'C', scan(Right)},
    {kCsiOrSs3, 'D', scan(Left)},
    {kCsiOrSs3, 'H', scan(Home)},
    {kCsiOrSs3, 'F', scan(End)},
    {kCsiOrSs3, 'E', scan(Centre)},
    {kCsi, 'G', scan(Centre)},
    {kCsi, 'Z', scan(ShiftTab)},
    // SS3 P..S from xterm, CSI P..S from kitty. CSI R is never taken for a
    // cursor position report: the program asks for none.
    {kCsiOrSs3, 'P', scan(F1)},
    {kCsiOrSs3, 'Q', scan(F2)},
    {kCsiOrSs3, 'R', scan(F3)},
    {kCsiOrSs3, 'S', scan(F4)},
    {kLinuxCsi, 'A', scan(F1)},
    {kLinuxCsi, 'B', scan(F2)},
    {kLinuxCsi, 'C', scan(F3)},
    {kLinuxCsi, 'D', scan(F4)},
    {kLinuxCsi, 'E', scan(F5)},
    // Focus in and out.
    {kCsi, 'I', report()},
    {kCsi, 'O', report()},
    // rxvt: Shift with the arrows as CSI, Ctrl as SS3.
    {kCsi, 'a', scan(Up, kShift)},
    {kCsi, 'b', scan(Down, kShift)},
    {kCsi, 'c', scan(Right, kShift)},
    {kCsi, 'd', scan(Left, kShift)},
    {kSs3, 'a', scan(Up, kCtrl)},
    {kSs3, 'b', scan(Down, kCtrl)},
    {kSs3, 'c', scan(Right, kCtrl)},
    {kSs3, 'd', scan(Left, kCtrl)},
    // The keypad in application mode.
    {kSs3, 'p', character('0')},
    {kSs3, 'q', character('1')},
    {kSs3, 'r', character('2')},
    {kSs3, 's', character('3')},
    {kSs3, 't', character('4')},
    {kSs3, 'u', character('5')},
    {kSs3, 'v', character('6')},
    {kSs3, 'w', character('7')},
    {kSs3, 'x', character('8')},
    {kSs3, 'y', character('9')},
    {kSs3, 'k', character('+')},
    {kSs3, 'm', character('-')},
    {kSs3, 'j', character('*')},
    {kSs3, 'o', character('/')},
    {kSs3, 'n', character('.')},
    {kSs3, 'M', character('\r')},
    // SCO console (cons25 and TERM *-sco).
    {kCsi, 'M', scan(F1), KeyFlavour::Sco},
    {kCsi, 'N', scan(F2), KeyFlavour::Sco},
    {kCsi, 'O', scan(F3), KeyFlavour::Sco},
    {kCsi, 'P', scan(F4), KeyFlavour::Sco},
    {kCsi, 'Q', scan(F5), KeyFlavour::Sco},
    {kCsi, 'R', scan(F6), KeyFlavour::Sco},
    {kCsi, 'S', scan(F7), KeyFlavour::Sco},
    {kCsi, 'T', scan(F8), KeyFlavour::Sco},
    {kCsi, 'U', scan(F9), KeyFlavour::Sco},
    {kCsi, 'V', scan(F10), KeyFlavour::Sco},
    {kCsi, 'W', scan(F11), KeyFlavour::Sco},
    {kCsi, 'X', scan(F12), KeyFlavour::Sco},
    {kCsi, 'I', scan(PgUp), KeyFlavour::Sco},
    {kCsi, 'G', scan(PgDn), KeyFlavour::Sco},
    {kCsi, 'L', scan(Ins), KeyFlavour::Sco},
    // PuTTY in VT100+ mode.
    {kSs3, 'T', scan(F5), KeyFlavour::PuttyVt100},
    {kSs3, 'U', scan(F6), KeyFlavour::PuttyVt100},
    {kSs3, 'V', scan(F7), KeyFlavour::PuttyVt100},
    {kSs3, 'W', scan(F8), KeyFlavour::PuttyVt100},
    {kSs3, 'X', scan(F9), KeyFlavour::PuttyVt100},
    {kSs3, 'Y', scan(F10), KeyFlavour::PuttyVt100},
    {kSs3, 'Z', scan(F11), KeyFlavour::PuttyVt100},
    {kSs3, '[', scan(F12), KeyFlavour::PuttyVt100},
};

// Keys named by a number: CSI n ~ and rxvt's CSI n $, CSI n ^, CSI n @.
// rxvt and the Linux console send Shift+F1 and Shift+F2 as F11 and F12.
struct NumberRow {
    unsigned number;
    Meaning meaning;
};
constexpr NumberRow kNumberKeys[] = {
    {1, scan(Home)},  {2, scan(Ins)},   {3, scan(Del)},   {4, scan(End)},
    {5, scan(PgUp)},  {6, scan(PgDn)},  {7, scan(Home)},  {8, scan(End)},
    {11, scan(F1)},   {12, scan(F2)},   {13, scan(F3)},   {14, scan(F4)},
    {15, scan(F5)},   {17, scan(F6)},   {18, scan(F7)},   {19, scan(F8)},
    {20, scan(F9)},   {21, scan(F10)},  {23, scan(F11)},  {24, scan(F12)},
    // Bracketed paste start and end; the text between is typed keys.
    {200, report()},  {201, report()},
};

// The final bytes of numbered keys, with the modifiers rxvt's imply.
struct NumberFinal {
    char final;
    std::uint8_t modifiers;
};
constexpr NumberFinal kNumberFinals[] = {
    {'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift},
};

// Code page 437 from 0x80 up, as the Unicode characters typed for it. A
// typed glyph of the codes below 0x20 (U+263A, U+2190...) is not taken for
// a control key: a typed arrow must never be the Esc key.
constexpr char32_t kCp437High[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

Key ordinaryKey(std::uint8_t byte) {
    // Most terminals send Backspace as DEL, a few as BS; the PC has one code.
    return Key::ordinary(byte == 0x7F ? std::uint8_t{0x08} : byte);
}

Key altKey(std::uint8_t byte) {
    const char lower = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    for (const auto& row : kAltRows) {
        if (const auto at = row.keys.find(lower); at != std::string_view::npos) {
            return Key::extended(static_cast<std::uint8_t>(row.firstScanCode + at));
        }
    }
    return Key::unknown();
}

std::optional<Key> toKey(Meaning meaning, std::uint8_t modifiers) {
    modifiers |= meaning.modifiers;
    switch (meaning.kind) {
    case Meaning::Kind::Report:
        return std::nullopt;
    case Meaning::Kind::Character:
        // Shift is already in the character; its Ctrl and Alt forms have no
        // code here.
        if ((modifiers & (kCtrl | kAlt)) != 0) return Key::unknown();
        return Key::ordinary(meaning.code);
    case Meaning::Kind::Scan:
        break;
    }
    for (const auto& codes : kModifiedCodes) {
        if (codes.plain != meaning.code) continue;
        // Ctrl and Alt together give the Alt code: the PC BIOS tests Alt
        // first, and so does this.
        const std::uint8_t code = (modifiers & kAlt) != 0    ? codes.alt
                                  : (modifiers & kCtrl) != 0  ? codes.ctrl
                                  : (modifiers & kShift) != 0 ? codes.shift
                                                              : codes.plain;
        return code == 0 ? Key::unknown() : Key::extended(code);
    }
    return Key::unknown();
}

// The numbers of a parameter list: none, "a", or "a;b", each a short run of
// digits. Anything else (private markers, sub-parameters) is no key we know.
struct Numbers {
    std::array<unsigned, 2> values{};
    std::size_t count = 0;
};

std::optional<Numbers> parseNumbers(std::string_view body) {
    Numbers numbers;
    if (body.empty()) return numbers;
    for (;;) {
        const auto end = body.find(';');
        const auto field = body.substr(0, end);
        if (field.empty() || field.size() > 5 || numbers.count == numbers.values.size()) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (const char digit : field) {
            if (digit < '0' || digit > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(digit - '0');
        }
        numbers.values[numbers.count++] = value;
        if (end == std::string_view::npos) return numbers;
        body.remove_prefix(end + 1);
    }
}

bool isNumber(std::string_view body) {
    return !body.empty() && body.find_first_not_of("0123456789") == std::string_view::npos;
}

// xterm's modifier parameter; the bits from 8 up (kitty's super, hyper,
// meta, caps lock, num lock) have no PC meaning.
std::optional<std::uint8_t> xtermModifiers(unsigned parameter) {
    if (parameter == 0) return std::nullopt;
    return static_cast<std::uint8_t>((parameter - 1) & 7U);
}

const FinalRow* findFinal(std::uint8_t introducer, KeyFlavour flavour, char final) {
    const FinalRow* common = nullptr;
    for (const auto& row : kFinalKeys) {
        if (row.final != final || (row.introducers & introducer) == 0) continue;
        if (row.flavour == KeyFlavour::Common) {
            if (common == nullptr) common = &row;
        } else if (row.flavour == flavour) {
            return &row;
        }
    }
    return common;
}

// A key named by its final byte: no parameters, "m" or "1;m".
std::optional<Key> decodeFinal(std::uint8_t introducer, KeyFlavour flavour, const Numbers& numbers,
                               char final, std::uint8_t prefix) {
    const FinalRow* row = findFinal(introducer, flavour, final);
    if (row == nullptr) return Key::unknown();
    std::optional<std::uint8_t> modifiers = std::uint8_t{0};
    if (numbers.count == 1) {
        modifiers = xtermModifiers(numbers.values[0]);
    } else if (numbers.count == 2) {
        modifiers = numbers.values[0] == 1 ? xtermModifiers(numbers.values[1]) : std::nullopt;
    }
    if (!modifiers) return Key::unknown();
    return toKey(row->meaning, static_cast<std::uint8_t>(*modifiers | prefix));
}

// A key named by a number: "n" or, with '~', "n;m".
std::optional<Key> decodeNumbered(const Numbers& numbers, const NumberFinal& form, std::uint8_t prefix) {
    if (numbers.count == 0) return Key::unknown();
    const NumberRow* row = nullptr;
    for (const auto& candidate : kNumberKeys) {
        if (candidate.number == numbers.values[0]) row = &candidate;
    }
    if (row == nullptr) return Key::unknown();
    std::optional<std::uint8_t> modifiers = form.modifiers;
    if (numbers.count == 2) {
        modifiers = form.final == '~' ? xtermModifiers(numbers.values[1]) : std::nullopt;
    }
    if (!modifiers) return Key::unknown();
    return toKey(row->meaning, static_cast<std::uint8_t>(*modifiers | prefix));
}

std::optional<Key> decodeCsi(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix) {
    if ((final == 'M' || final == 'm') && !body.empty() && body.front() == '<') {
        return std::nullopt;  // SGR mouse report
    }
    const auto numbers = parseNumbers(body);
    if (!numbers) return Key::unknown();
    if (final == 'u') {
        // The keyboard protocol's Esc, left on by another program; the
        // modifiers it reports are not the PC's business.
        const bool escape = numbers->count >= 1 && numbers->values[0] == 27;
        return escape ? toKey(character(kEscByte), prefix) : Key::unknown();
    }
    for (const auto& form : kNumberFinals) {
        if (form.final == final) return decodeNumbered(*numbers, form, prefix);
    }
    return decodeFinal(kCsi, flavour, *numbers, final, prefix);
}

std::optional<Key> decodeSs3(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix) {
    const auto numbers = parseNumbers(body);
    if (!numbers) return Key::unknown();
    return decodeFinal(kSs3, flavour, *numbers, final, prefix);
}

// How many continuation bytes follow a UTF-8 lead byte.
std::optional<std::uint8_t> continuationCount(std::uint8_t lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF7) return 3;
    return std::nullopt;
}

// The key of one whole UTF-8 character (lead and continuation bytes).
Key utf8Key(std::string_view bytes) {
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    const std::size_t continuations = bytes.size() - 1;
    char32_t value = static_cast<std::uint8_t>(bytes[0]) & (0x7FU >> (continuations + 1));
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        value = (value << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3FU);
    }
    const bool valid = value >= smallest[continuations] && value <= 0x10FFFF &&
                       (value < 0xD800 || value > 0xDFFF);
    if (!valid) return Key::unknown();
    for (std::size_t i = 0; i < std::size(kCp437High); ++i) {
        if (kCp437High[i] == value) return Key::ordinary(static_cast<std::uint8_t>(0x80 + i));
    }
    return Key::unknown();
}

constexpr bool isPrintable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (const char byte : bytes) step(static_cast<std::uint8_t>(byte));
}

std::optional<Key> KeyDecoder::take() {
    if (ready_.empty()) return std::nullopt;
    const Key key = ready_.front();
    ready_.pop_front();
    return key;
}

std::optional<std::chrono::milliseconds> KeyDecoder::pendingWait() const {
    switch (state_) {
    case State::Ground:
        return std::nullopt;
    case State::Escape:
        return options_.escWait;
    default:
        // ESC ESC waits as long as a sequence: the first ESC is no Esc key
        // whatever follows, and a slow link may split Alt+Up after it.
        return options_.sequenceWait;
    }
}

void KeyDecoder::expire() {
    if (state_ == State::Ground) return;
    finish(state_ == State::Escape ? Key::ordinary(kEscByte) : Key::unknown());
}

void KeyDecoder::step(std::uint8_t byte) {
    switch (state_) {
    case State::Ground:
        startKey(byte);
        break;

    case State::Escape:
        switch (byte) {
        case '[':
        case 'O':
            keep(byte);
            bodyStart_ = pending_.size();
            state_ = byte == '[' ? State::Csi : State::Ss3;
            break;
        case 'P':
        case ']':
            keep(byte);
            state_ = State::String;
            break;
        case kEscByte:
            keep(byte);
            state_ = State::EscapeEscape;
            break;
        default:
            if (byte < 0x80) {
                finish(altKey(byte));
            } else {
                alt_ = true;  // Alt with a character: one key for all of it
                startUtf8(byte);
            }
            break;
        }
        break;

    case State::EscapeEscape:
        if (byte == '[' || byte == 'O' || byte == 'P' || byte == ']') {
            alt_ = true;
            state_ = State::Escape;
            step(byte);
        } else {
            finish(Key::unknown());  // Alt+Esc
            step(byte);
        }
        break;

    case State::Csi: {
        const bool atStart = pending_.size() == bodyStart_;
        if (atStart && byte == '[') {
            keep(byte);
            state_ = State::LinuxCsi;
        } else if (atStart && byte == 'M' && options_.flavour != KeyFlavour::Sco) {
            keep(byte);
            bodyStart_ = pending_.size();
            state_ = State::Mouse;
        } else if ((byte == '$' && isNumber(body())) || (byte >= 0x40 && byte <= 0x7E)) {
            // '$' is an intermediate byte, but rxvt ends Shift+key with it.
            finish(overflowed_ ? Key::unknown()
                               : decodeCsi(options_.flavour, body(), static_cast<char>(byte),
                                           prefixModifiers()));
        } else if (byte >= 0x20 && byte <= 0x3F) {
            keep(byte);
        } else {
            finish(Key::unknown());  // cut short; the byte begins the next key
            step(byte);
        }
        break;
    }

    case State::LinuxCsi:
        if (isPrintable(byte)) {
            finish(decodeFinal(kLinuxCsi, options_.flavour, Numbers{}, static_cast<char>(byte),
                               prefixModifiers()));
        } else {
            finish(Key::unknown());
            step(byte);
        }
        break;

    case State::Ss3:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            keep(byte);
        } else if (isPrintable(byte)) {
            finish(overflowed_ ? Key::unknown()
                               : decodeSs3(options_.flavour, body(), static_cast<char>(byte),
                                           prefixModifiers()));
        } else {
            finish(Key::unknown());
            step(byte);
        }
        break;

    case State::Mouse:
        keep(byte);
        if (pending_.size() - bodyStart_ == 3) finish(std::nullopt);
        break;

    case State::String:
        if (byte == kBel) {
            finish(Key::unknown());
        } else {
            keep(byte);
            if (byte == kEscByte) state_ = State::StringEscape;
        }
        break;

    case State::StringEscape:
        if (byte == '\\') {
            finish(Key::unknown());
        } else {
            // An ESC that is not ST ends the string and begins a new key.
            finish(Key::unknown());
            step(kEscByte);
            step(byte);
        }
        break;

    case State::Utf8:
        if (byte >= 0x80 && byte <= 0xBF) {
            keep(byte);
            if (--utf8Missing_ == 0) {
                finish(alt_ ? Key::unknown() : utf8Key(pending_));
            }
        } else {
            finish(Key::unknown());  // a character cut short
            step(byte);
        }
        break;
    }
}

void KeyDecoder::startKey(std::uint8_t byte) {
    if (byte == kEscByte) {
        keep(byte);
        state_ = State::Escape;
    } else if (byte < 0x80) {
        finish(ordinaryKey(byte));
    } else {
        startUtf8(byte);
    }
}

void KeyDecoder::startUtf8(std::uint8_t lead) {
    const auto continuations = continuationCount(lead);
    if (!continuations) {
        finish(Key::unknown());
        return;
    }
    keep(lead);
    utf8Missing_ = *continuations;
    state_ = State::Utf8;
}

void KeyDecoder::keep(std::uint8_t byte) {
    if (pending_.size() < kMaxSequence) {
        pending_.push_back(static_cast<char>(byte));
    } else {
        overflowed_ = true;
    }
}

void KeyDecoder::finish(std::optional<Key> key) {
    if (key) ready_.push_back(*key);
    pending_.clear();
    state_ = State::Ground;
    bodyStart_ = 0;
    utf8Missing_ = 0;
    alt_ = false;
    overflowed_ = false;
}

std::string_view KeyDecoder::body() const { return std::string_view(pending_).substr(bodyStart_); }

std::uint8_t KeyDecoder::prefixModifiers() const { return alt_ ? kAlt : std::uint8_t{0}; }

}  // namespace quorl
