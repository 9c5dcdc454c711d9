// A key as the PC keyboard reports it: an ordinary key by its character
// (a code page 437 byte), an extended key by its scan code. A press of a
// pointer (a tap, a mouse click) on a cell waits in the key buffer as one
// entry too, so that it keeps its place among the keys typed.
#pragma once

#include <cstdint>
#include <string>

namespace quorl {

struct Key {
    enum class Kind : std::uint8_t { Ordinary, Extended, Pointer };

    Kind kind = Kind::Ordinary;
    std::uint8_t code = 0;
    // Pointer: the cell pressed, 1-based.
    std::uint8_t row = 0;
    std::uint8_t column = 0;

    // Scan code of every key the terminal sent that has no PC meaning of its
    // own (an unknown escape sequence, a character outside code page 437).
    // No handler acts on it, so it is answered like any other unknown key.
    static constexpr std::uint8_t kUnknownScanCode = 0;

    static constexpr Key ordinary(std::uint8_t character) { return {Kind::Ordinary, character}; }
    static constexpr Key extended(std::uint8_t scanCode) { return {Kind::Extended, scanCode}; }
    static constexpr Key unknown() { return extended(kUnknownScanCode); }
    static constexpr Key pointer(std::uint8_t row, std::uint8_t column) { return {Kind::Pointer, 0, row, column}; }

    // As the viewer reads keys: one character for an ordinary key, NUL and
    // the scan code for an extended one.
    [[nodiscard]] std::string text() const {
        if (isExtended()) return std::string{'\0', static_cast<char>(code)};
        return std::string(1, static_cast<char>(code));
    }

    [[nodiscard]] constexpr bool isExtended() const { return kind == Kind::Extended; }
    [[nodiscard]] constexpr bool isPointer() const { return kind == Kind::Pointer; }
    constexpr bool operator==(const Key&) const = default;
};

}  // namespace quorl
