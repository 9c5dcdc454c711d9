#include "key_sequences.h"

#include <iterator>

#include "pc_keyboard.h"

namespace quorl {
namespace {

using namespace pc;  // scan codes and modifier bits

// What a sequence names before the modifiers it reports are applied.
struct Meaning {
    enum class Kind : std::uint8_t {
        Scan,              // `code` is a scan code
        Character,         // `code` is a character
        Numbered,          // the first number names the key (CSI n ~)
        KeyboardProtocol,  // CSI number u: only its Esc means anything here
        Nothing,           // read and dropped
        SgrMouse,          // three numbers: button, column, row
        LegacyMouse,       // three raw bytes follow; with numbers, urxvt's decimal form
        CursorReport,      // row ; column, while that question is out
        DeviceAttributes,  // while that question is out
    };
    Kind kind;
    std::uint8_t code = 0;
    std::uint8_t modifiers = 0;  // implied by the form itself (rxvt, st)
};

constexpr Meaning scan(std::uint8_t code, std::uint8_t modifiers = 0) {
    return {Meaning::Kind::Scan, code, modifiers};
}
constexpr Meaning character(std::uint8_t code) { return {Meaning::Kind::Character, code}; }
constexpr Meaning numbered(std::uint8_t modifiers) { return {Meaning::Kind::Numbered, 0, modifiers}; }
constexpr Meaning only(Meaning::Kind kind) { return {kind}; }
constexpr Meaning nothing() { return only(Meaning::Kind::Nothing); }

// Which introducer a final byte follows.
constexpr std::uint8_t kCsi = 1;
constexpr std::uint8_t kSs3 = 2;
constexpr std::uint8_t kCsiOrSs3 = kCsi | kSs3;
constexpr std::uint8_t kLinuxCsi = 4;  // ESC [ [

// A row that names its parameter takes exactly that one number (none for
// 0) and reads no modifiers from them; the others read xterm's.
constexpr int kModifierParameters = -1;

// Sequences by their introducer, leading marker and final byte. A row of a
// flavour other than Common wins over a Common row under that flavour only;
// among rows of one flavour the first that applies wins.
struct SequenceRow {
    std::uint8_t introducers;
    char final;
    Meaning meaning;
    KeyFlavour flavour = KeyFlavour::Common;
    char marker = 0;
    int parameter = kModifierParameters;
};
constexpr SequenceRow kSequences[] = {
    {kCsiOrSs3, 'A', scan(Up)},
    {kCsiOrSs3, 'B', scan(Down)},
    {kCsiOrSs3, 'C', scan(Right)},
    {kCsiOrSs3, 'D', scan(Left)},
    {kCsiOrSs3, 'H', scan(Home)},
    {kCsiOrSs3, 'F', scan(End)},
    {kCsiOrSs3, 'E', scan(Centre)},
    {kCsi, 'G', scan(Centre)},
    {kCsi, 'Z', scan(ShiftTab)},
    // CSI n ~ and rxvt's CSI n $, CSI n ^, CSI n @.
    {kCsi, '~', numbered(0)},
    {kCsi, '$', numbered(kShift)},
    {kCsi, '^', numbered(kCtrl)},
    {kCsi, '@', numbered(kCtrl | kShift)},
    {kCsi, 'u', only(Meaning::Kind::KeyboardProtocol)},
    // The answer to a cursor position report is also F3 with modifiers:
    // it is read as the answer only while that question is out, and only
    // where it names a row the answer can name.
    {kCsi, 'R', only(Meaning::Kind::CursorReport)},
    {kCsi, 'c', only(Meaning::Kind::DeviceAttributes), KeyFlavour::Common, '?'},
    // SS3 P..S from xterm, CSI P..S from kitty.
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
    {kCsi, 'I', nothing()},
    {kCsi, 'O', nothing()},
    // Mouse reports: SGR, and the two forms the program never asks for.
    {kCsi, 'M', only(Meaning::Kind::SgrMouse), KeyFlavour::Common, '<'},
    {kCsi, 'm', only(Meaning::Kind::SgrMouse), KeyFlavour::Common, '<'},
    {kCsi, 'M', only(Meaning::Kind::LegacyMouse)},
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
    // st with the keypad in its normal mode sends the editing keys as the
    // editing functions they name (insert mode, delete character, erase);
    // with the keypad in application mode, as CSI n ~.
    {kCsi, 'h', scan(Ins), KeyFlavour::St, 0, 4},
    {kCsi, 'l', scan(Ins, kShift), KeyFlavour::St, 0, 4},
    {kCsi, 'L', scan(Ins, kCtrl), KeyFlavour::St, 0, 0},
    {kCsi, 'P', scan(Del), KeyFlavour::St, 0, 0},
    {kCsi, 'K', scan(Del, kShift), KeyFlavour::St, 0, 2},
    {kCsi, 'M', scan(Del, kCtrl), KeyFlavour::St, 0, 0},
    {kCsi, 'J', scan(Home, kShift), KeyFlavour::St, 0, 2},
    {kCsi, 'J', scan(End, kCtrl), KeyFlavour::St, 0, 0},
    {kCsi, 'K', scan(End, kShift), KeyFlavour::St, 0, 0},
};

// The rows of each final byte, chained in table order: findRow reads only
// those of the sequence's final byte.
constexpr std::uint8_t kNoRow = 0xFF;
constexpr std::size_t kRowCount = std::size(kSequences);
static_assert(kRowCount < kNoRow);
struct FinalIndex {
    std::array<std::uint8_t, 0x80> first{};
    std::array<std::uint8_t, kRowCount> next{};
};
constexpr FinalIndex finalIndex() {
    FinalIndex index;
    index.first.fill(kNoRow);
    index.next.fill(kNoRow);
    std::array<std::uint8_t, 0x80> last{};
    last.fill(kNoRow);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const auto final = static_cast<std::size_t>(kSequences[i].final);
        if (last[final] == kNoRow) {
            index.first[final] = static_cast<std::uint8_t>(i);
        } else {
            index.next[last[final]] = static_cast<std::uint8_t>(i);
        }
        last[final] = static_cast<std::uint8_t>(i);
    }
    return index;
}
constexpr FinalIndex kFinalIndex = finalIndex();

// Keys named by a number. rxvt and the Linux console send Shift+F1 and
// Shift+F2 as F11 and F12.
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
    {200, nothing()}, {201, nothing()},
};

// A key's parameters: decimal numbers only, no marker, no intermediate.
bool plainNumbers(const Parameters& parameters) {
    return parameters.wellFormed() && parameters.marker() == 0 && parameters.intermediate() == 0;
}

// The parameters are exactly the one number `parameter` names (none for 0).
bool hasParameter(const Parameters& parameters, int parameter) {
    if (!plainNumbers(parameters)) return false;
    if (parameter == 0) return parameters.count() == 0;
    return parameters.count() == 1 && parameters[0] == static_cast<unsigned>(parameter);
}

// xterm's modifier parameter; the bits from 8 up (kitty's super, hyper,
// meta, caps lock, num lock) have no PC meaning.
std::optional<std::uint8_t> xtermModifiers(unsigned parameter) {
    if (parameter == 0) return std::nullopt;
    return static_cast<std::uint8_t>((parameter - 1) & 7U);
}

std::optional<CursorReport> cursorReportOf(const Parameters& parameters, int lowestRow) {
    if (!plainNumbers(parameters) || parameters.count() != 2) return std::nullopt;
    const auto row = static_cast<int>(parameters[0]);
    const auto column = static_cast<int>(parameters[1]);
    if (row < lowestRow || row < 1 || column < 1) return std::nullopt;
    return CursorReport{row, column};
}

bool isAnswer(Meaning::Kind kind) {
    return kind == Meaning::Kind::CursorReport || kind == Meaning::Kind::DeviceAttributes;
}

bool applies(const SequenceRow& row, const Parameters& parameters, const AwaitedAnswers& awaited) {
    if (row.parameter != kModifierParameters && !hasParameter(parameters, row.parameter)) return false;
    switch (row.meaning.kind) {
    case Meaning::Kind::CursorReport:
        return awaited.cursorReport && cursorReportOf(parameters, awaited.lowestRow).has_value();
    case Meaning::Kind::DeviceAttributes:
        return awaited.deviceAttributes;
    default:
        return true;
    }
}

const SequenceRow* findRow(std::uint8_t introducer, KeyFlavour flavour, const Parameters& parameters, char final,
                           const AwaitedAnswers& awaited) {
    const SequenceRow* common = nullptr;
    const auto byte = static_cast<std::uint8_t>(final);
    for (std::uint8_t i = byte < 0x80 ? kFinalIndex.first[byte] : kNoRow; i != kNoRow; i = kFinalIndex.next[i]) {
        const SequenceRow& row = kSequences[i];
        if ((row.introducers & introducer) == 0 || row.marker != parameters.marker()) continue;
        if (row.flavour != KeyFlavour::Common && row.flavour != flavour) continue;
        if (row.flavour == KeyFlavour::Common && common != nullptr) continue;
        if (!applies(row, parameters, awaited)) continue;
        // An answer awaited wins over any key of the same form.
        if (row.flavour != KeyFlavour::Common || isAnswer(row.meaning.kind)) return &row;
        common = &row;
    }
    return common;
}

Key toKey(Meaning meaning, std::uint8_t modifiers) {
    modifiers |= meaning.modifiers;
    if (meaning.kind == Meaning::Kind::Character) {
        // Shift is already in the character; its Ctrl and Alt forms have no
        // code here.
        if ((modifiers & (kCtrl | kAlt)) != 0) return Key::unknown();
        return Key::ordinary(meaning.code);
    }
    return pc::modifiedKey(meaning.code, modifiers);
}

Sequence keySequence(Key key) { return {Sequence::Kind::Key, key}; }
Sequence nothingSequence() { return {}; }

// A key named by its final byte: no parameters, "m" or "1;m"; or exactly
// the one its row names.
Sequence namedKey(const SequenceRow& row, const Parameters& parameters, std::uint8_t prefix) {
    std::optional<std::uint8_t> modifiers = std::uint8_t{0};
    if (row.parameter == kModifierParameters) {
        if (!plainNumbers(parameters) || parameters.count() > 2) {
            modifiers = std::nullopt;
        } else if (parameters.count() == 1) {
            modifiers = xtermModifiers(parameters[0]);
        } else if (parameters.count() == 2) {
            modifiers = parameters[0] == 1 ? xtermModifiers(parameters[1]) : std::nullopt;
        }
    }
    if (!modifiers) return keySequence(Key::unknown());
    return keySequence(toKey(row.meaning, static_cast<std::uint8_t>(*modifiers | prefix)));
}

// A key named by a number: "n" or, with '~', "n;m".
Sequence numberedKey(const SequenceRow& row, const Parameters& parameters, std::uint8_t prefix) {
    const std::size_t count = parameters.count();
    if (!plainNumbers(parameters) || count == 0 || count > 2) return keySequence(Key::unknown());
    const NumberRow* named = nullptr;
    for (const auto& candidate : kNumberKeys) {
        if (candidate.number == parameters[0]) named = &candidate;
    }
    if (named == nullptr) return keySequence(Key::unknown());
    if (named->meaning.kind == Meaning::Kind::Nothing) return nothingSequence();
    std::optional<std::uint8_t> modifiers = row.meaning.modifiers;
    if (count == 2) modifiers = row.final == '~' ? xtermModifiers(parameters[1]) : std::nullopt;
    if (!modifiers) return keySequence(Key::unknown());
    return keySequence(toKey(named->meaning, static_cast<std::uint8_t>(*modifiers | prefix)));
}

Sequence sgrMouse(const Parameters& parameters, char final) {
    // A report the terminal garbled is no key either.
    if (!parameters.wellFormed() || parameters.intermediate() != 0 || parameters.count() != 3) {
        return nothingSequence();
    }
    Sequence sequence{Sequence::Kind::Mouse};
    sequence.mouse = {MouseReport::Form::Sgr, static_cast<int>(parameters[0]), static_cast<int>(parameters[1]),
                      static_cast<int>(parameters[2]), final == 'm'};
    return sequence;
}

Sequence meaningOf(const SequenceRow& row, const Parameters& parameters, std::uint8_t prefix,
                   const AwaitedAnswers& awaited) {
    switch (row.meaning.kind) {
    case Meaning::Kind::Scan:
    case Meaning::Kind::Character:
        return namedKey(row, parameters, prefix);
    case Meaning::Kind::Numbered:
        return numberedKey(row, parameters, prefix);
    case Meaning::Kind::KeyboardProtocol: {
        // The keyboard protocol's Esc, left on by another program; the
        // modifiers it reports are not the PC's business.
        const bool escape = plainNumbers(parameters) && parameters.count() >= 1 && parameters.count() <= 2 &&
                            parameters[0] == kEscByte;
        return keySequence(escape ? toKey(character(kEscByte), prefix) : Key::unknown());
    }
    case Meaning::Kind::Nothing:
        return nothingSequence();
    case Meaning::Kind::SgrMouse:
        return sgrMouse(parameters, row.final);
    case Meaning::Kind::LegacyMouse:
        // With numbers: urxvt's decimal form, which the program never asks for.
        return parameters.empty() ? Sequence{Sequence::Kind::LegacyMouse} : nothingSequence();
    case Meaning::Kind::CursorReport: {
        Sequence sequence{Sequence::Kind::CursorReport};
        sequence.report = *cursorReportOf(parameters, awaited.lowestRow);
        return sequence;
    }
    case Meaning::Kind::DeviceAttributes:
        return {Sequence::Kind::DeviceAttributes};
    }
    return keySequence(Key::unknown());
}

Key keyOf(const Sequence& sequence) { return sequence.kind == Sequence::Kind::Key ? sequence.key : Key::unknown(); }

}  // namespace

void Parameters::add(std::uint8_t byte) {
    if (malformed_) return;
    if (byte >= '0' && byte <= '9') {
        if (intermediate_ != 0) {
            malformed_ = true;
        } else if (digits_ == kMaxDigits) {
            tooLong_ = true;
        } else {
            ++digits_;
            if (closed_ < kKept) values_[closed_] = values_[closed_] * 10 + static_cast<unsigned>(byte - '0');
        }
    } else if (byte == ';') {
        malformed_ = intermediate_ != 0 || digits_ == 0;
        digits_ = 0;
        ++closed_;
    } else if (byte >= 0x3C && byte <= 0x3F) {
        malformed_ = count() != 0 || marker_ != 0 || intermediate_ != 0;
        marker_ = static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x2F) {
        malformed_ = intermediate_ != 0;
        intermediate_ = static_cast<char>(byte);
    } else {
        malformed_ = true;  // ':' and anything outside the parameter bytes
    }
}

Sequence csiSequence(KeyFlavour flavour, const Parameters& parameters, char final, std::uint8_t prefix,
                     const AwaitedAnswers& awaited) {
    const SequenceRow* row = findRow(kCsi, flavour, parameters, final, awaited);
    if (row == nullptr) return keySequence(Key::unknown());
    return meaningOf(*row, parameters, prefix, awaited);
}

Key ss3Key(KeyFlavour flavour, const Parameters& parameters, char final, std::uint8_t prefix) {
    const SequenceRow* row = findRow(kSs3, flavour, parameters, final, {});
    if (row == nullptr) return Key::unknown();
    return keyOf(meaningOf(*row, parameters, prefix, {}));
}

Key linuxConsoleKey(KeyFlavour flavour, char final, std::uint8_t prefix) {
    const SequenceRow* row = findRow(kLinuxCsi, flavour, Parameters{}, final, {});
    if (row == nullptr) return Key::unknown();
    return keyOf(meaningOf(*row, Parameters{}, prefix, {}));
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
