#include "key_sequences.h"

#include <array>

#include "pc_keyboard.h"

namespace quorl {
namespace {

using namespace pc;  // scan codes and modifier bits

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
    // SS3 P..S from xterm, CSI P..S from kitty. CSI R is also the answer
    // to a cursor position report: the decoder takes it for one only while
    // that question is out, and asks here only when it is not.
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
    return pc::modifiedKey(meaning.code, modifiers);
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

}  // namespace

std::optional<Key> csiKey(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix) {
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

std::optional<Key> ss3Key(KeyFlavour flavour, std::string_view body, char final, std::uint8_t prefix) {
    const auto numbers = parseNumbers(body);
    if (!numbers) return Key::unknown();
    return decodeFinal(kSs3, flavour, *numbers, final, prefix);
}

std::optional<Key> linuxConsoleKey(KeyFlavour flavour, char final, std::uint8_t prefix) {
    return decodeFinal(kLinuxCsi, flavour, Numbers{}, final, prefix);
}

std::optional<std::uint8_t> utf8ContinuationCount(std::uint8_t lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF7) return 3;
    return std::nullopt;
}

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
    return pc::typedKey(value);
}

}  // namespace quorl
