// The stateless encoding of cursor movements and colour changes, and what
// each costs: given where the cursor and the pen stand and where they must
// go, the shortest bytes that take them there. The presenter decides what
// to paint; this decides how its moves and colours are spelled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal_profile.h"

namespace quorl {

// Where the cursor stands, as far as the output so far tells.
struct CursorState {
    bool known = false;
    int row = 1;  // of the terminal, 1-based
    int column = 1;
    // After the last column is written the row is still certain, the
    // column not: terminals disagree on where the cursor stays.
    bool columnKnown = true;
};

// The colours the terminal gives the next character written.
struct PenState {
    bool known = false;
    bool plain = false;  // the terminal's own default colours
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
};

// CSI n <final>, the count left out where it is 1 (the default), and its length.
void appendCounted(std::string& out, int n, char final);
[[nodiscard]] std::size_t countedLength(int n);

// The shortest way from `from` to (row, column): an absolute position, or a
// vertical move (line feeds, CUD, CUU) with a horizontal one (CR,
// backspaces, CUF, CUB, CHA, or CR and CUF where the column is not known).
// Returns its length; the bytes go to `out` when it is given.
std::size_t cursorMovement(const CursorState& from, int row, int column, std::string* out = nullptr);

// SGR for the PC's 16 colours in the profile's colour mode.
class ColourEncoding {
public:
    explicit ColourEncoding(const TerminalProfile& profile);

    // Appends the SGR that takes `from` to `to`, setting the foreground only
    // where `withForeground` or a reset needs one, and returns the pen after.
    // A pen that is not known, or plain, is reset first (SGR 0).
    PenState change(std::string& out, const PenState& from, const PenState& to, bool withForeground) const;

    [[nodiscard]] const std::string& foreground(int pc) const { return foreground_[static_cast<std::size_t>(pc)]; }
    [[nodiscard]] const std::string& background(int pc) const { return background_[static_cast<std::size_t>(pc)]; }

private:
    std::array<std::string, 16> foreground_;
    std::array<std::string, 16> background_;
};

}  // namespace quorl
