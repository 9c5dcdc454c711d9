// What the bytes of one key mean: a control sequence by its parameters,
// leading marker and final byte (keys, the mouse reports, the answers to the
// questions the program asks), the Linux console's ESC [ [ x, a UTF-8
// character. The decoder finds where a key's bytes end and asks here what
// they are; these functions see whole sequences only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "key.h"
#include "mouse_report.h"

namespace quorl {

inline constexpr std::uint8_t kEscByte = 0x1B;

// Terminal families whose key sequences collide with the common forms and
// are therefore decoded only when TERM names them.
enum class KeyFlavour { Common, Sco, PuttyVt100, St };

// Where the terminal says its cursor is, 1-based, as CSI row ; column R.
struct CursorReport {
    int row = 0;
    int column = 0;
};

// The parameter bytes of a control sequence (0x20-0x3F, between its
// introducer and its final byte), read as they arrive: a leading private
// marker, decimal numbers separated by ';', and intermediate bytes after
// them. Anything else in that range (':' sub-parameters, a marker after a
// number, an empty number, a number of more digits than any terminal sends)
// leaves them malformed, which no key and no report is.
class Parameters {
public:
    static constexpr std::size_t kKept = 3;       // numbers kept; more are only counted
    static constexpr std::uint8_t kMaxDigits = 6;  // 999999 columns, rows or buttons

    void add(std::uint8_t byte);

    // Digits so far and nothing else, however many: rxvt ends Shift+key
    // with '$', an intermediate byte, after a number.
    [[nodiscard]] bool singleNumber() const { return digits_ > 0 && closed_ == 0 && marker_ == 0 && !malformed_; }

    [[nodiscard]] bool wellFormed() const { return unbroken() && (closed_ == 0 || digits_ > 0); }
    // No byte so far has made them malformed; the last number may be to come.
    [[nodiscard]] bool unbroken() const { return !malformed_ && !tooLong_; }
    [[nodiscard]] std::size_t count() const { return closed_ + (digits_ > 0 ? 1U : 0U); }
    [[nodiscard]] unsigned operator[](std::size_t i) const { return values_[i]; }
    [[nodiscard]] char marker() const { return marker_; }
    [[nodiscard]] char intermediate() const { return intermediate_; }
    // No parameter bytes at all.
    [[nodiscard]] bool empty() const { return count() == 0 && marker_ == 0 && intermediate_ == 0 && !malformed_; }


private:
    std::array<unsigned, kKept> values_{};
    std::uint8_t closed_ = 0;  // numbers ended by ';'
    std::uint8_t digits_ = 0;  // of the number being read
    char marker_ = 0;
    char intermediate_ = 0;
    bool malformed_ = false;
    bool tooLong_ = false;  // a number of more than kMaxDigits
};

// The answers read while their questions are out; at other times the same
// bytes are keys, or unknown keys.
struct AwaitedAnswers {
    bool cursorReport = false;
    int lowestRow = 1;  // no answer names a row above it
    bool deviceAttributes = false;
};

// What one whole control sequence is.
struct Sequence {
    enum class Kind : std::uint8_t {
        Key,               // `key`
        Nothing,           // a paste marker, a focus report, a mouse report in a form not read
        Mouse,             // `mouse`
        LegacyMouse,       // CSI M: three raw bytes follow, the report itself
        CursorReport,      // `report`, the answer awaited
        DeviceAttributes,  // the answer to CSI c: every answer asked before it is in
    };
    Kind kind = Kind::Nothing;
    Key key{};
    MouseReport mouse{};
    CursorReport report{};
};

// Each takes the parameters (CSI and SS3), the final byte, and the
// modifiers an ESC before the sequence adds (`prefix`: Alt). A sequence
// that names nothing known here is an unknown key.
Sequence csiSequence(KeyFlavour flavour, const Parameters& parameters, char final, std::uint8_t prefix,
                     const AwaitedAnswers& awaited);
Key ss3Key(KeyFlavour flavour, const Parameters& parameters, char final, std::uint8_t prefix);
Key linuxConsoleKey(KeyFlavour flavour, char final, std::uint8_t prefix);

// How many continuation bytes follow a UTF-8 lead byte; nothing for a byte
// that leads no character.
std::optional<std::uint8_t> utf8ContinuationCount(std::uint8_t lead);

constexpr bool isUtf8Continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// The key of one whole UTF-8 character (lead and continuation bytes).
Key utf8Key(std::string_view bytes);

}  // namespace quorl
