// Turns the cell buffer into terminal output. It keeps a shadow of what the
// terminal shows and sends only the cells that differ, with the cheapest
// cursor movement and colour changes, as one string for one write.
//
// A terminal of at least 80x25 shows the screen centred, every cell around
// it in the border colour; a smaller one shows a notice of the size needed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen_buffer.h"
#include "terminal.h"
#include "terminal_profile.h"

namespace quorl {

class Presenter {
public:
    explicit Presenter(const TerminalProfile& profile);

    // The bytes that take the terminal from what it shows to `screen`;
    // empty when nothing would change.
    std::string render(const ScreenBuffer& screen, TerminalSize size);

    // What the terminal shows is unknown: the next render paints every cell.
    void invalidate();

private:
    struct TermCell {
        std::uint8_t glyph = ' ';  // code page 437
        std::uint8_t foreground = 7;
        std::uint8_t background = 0;
        bool plain = false;  // the terminal's own default colours
    };
    struct Pen {
        bool known = false;
        bool plain = false;
        std::uint8_t foreground = 0;
        std::uint8_t background = 0;
    };

    void compose(const ScreenBuffer& screen);
    void composeSizeNotice();
    [[nodiscard]] static bool looksSame(const TermCell& a, const TermCell& b);
    [[nodiscard]] bool penDraws(const TermCell& cell) const;
    void moveTo(std::string& out, int row, int column);
    void setPen(std::string& out, const TermCell& cell, const TermCell* next);
    [[nodiscard]] std::string movement(int row, int column) const;
    TermCell& desiredAt(int row, int column) { return desired_[index(row, column)]; }
    [[nodiscard]] std::size_t index(int row, int column) const {
        return static_cast<std::size_t>((row - 1) * size_.columns + (column - 1));
    }

    TerminalProfile profile_;
    std::array<std::string, 256> glyphBytes_;
    std::array<std::string, 16> foregroundParams_;
    std::array<std::string, 16> backgroundParams_;

    TerminalSize size_{0, 0};
    std::vector<TermCell> desired_;
    std::vector<TermCell> shown_;
    std::vector<bool> known_;
    std::vector<std::size_t> changed_;  // cells this frame sends, in order
    // The screen the last render brought the terminal to; while it is valid
    // only the rows that differ from it are composed and compared.
    ScreenBuffer last_;
    bool lastValid_ = false;
    Pen pen_;
    bool cursorKnown_ = false;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
};

}  // namespace quorl
