// A small state machine finds where each key's bytes end; tables say what
// they mean. The grammar is that of terminal input (CSI parameters,
// intermediates and a final byte; SS3 and one byte) plus the forms terminals send outside it: the Linux console's ESC [ [ x,
// rxvt's keys ending in '$', and X10 mouse reports with three raw bytes.
#include "key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc_keyboard.h"

namespace quorl {
namespace {

using namespace pc;  // scan codes and modifier bits

constexpr std::uint8_t kEscByte = 0x1B;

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
    return pc::typedKey(value);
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

void KeyDecoder::discard() { finish(std::nullopt); }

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
        case kEscByte:
            keep(byte);
            state_ = State::EscapeEscape;
            break;
        default:
            if (byte < 0x80) {
                finish(pc::altKey(byte));
            } else {
                alt_ = true;  // Alt with a character: one key for all of it
                startUtf8(byte);
            }
            break;
        }
        break;

    case State::EscapeEscape:
        if (byte == '[' || byte == 'O') {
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
        finish(pc::typedKey(byte));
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
