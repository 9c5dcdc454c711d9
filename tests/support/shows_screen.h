// Whether a terminal, as the model terminal rebuilt it (from the program's
// bytes or from a tmux capture), shows a cell buffer cell for cell: every
// glyph, every background (erased cells included) and the foreground of
// every glyph, each colour as the profile sends it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "cp437.h"
#include "screen_buffer.h"
#include "support/screen_model.h"
#include "terminal_profile.h"
#include "vga_palette.h"

namespace quorl::test {

// The colour the terminal shows for a PC colour, named as the model names it.
inline std::string shownColour(const TerminalProfile& profile, int pc, bool background) {
    switch (profile.colorMode) {
    case ColorMode::Monochrome:
        return "default";
    case ColorMode::Indexed256:
        return "256:" + std::to_string(kNearest256[static_cast<std::size_t>(pc)]);
    case ColorMode::TrueColor: {
        const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pc)];
        return "rgb:" + std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," + std::to_string(rgb.blue);
    }
    case ColorMode::Ansi16:
        break;
    }
    // The PC orders blue, green, red from bit 0; ANSI red, green, blue.
    const int ansi = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
    const bool bright = pc >= 8 && (!background || profile.brightBackgrounds);
    return "16:" + std::to_string(ansi + (bright ? 8 : 0));
}

// The 80x25 screen with its first cell at (top, left) of the terminal.
inline ::testing::AssertionResult showsScreen(const ScreenModel& shown, const ScreenBuffer& screen,
                                              const TerminalProfile& profile, int top = 1, int left = 1) {
    if (!shown.errors().empty()) return ::testing::AssertionFailure() << "the terminal saw " << shown.errors().front();
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = screen.at(row, column);
            const ScreenModel::Cell& seen = shown.at(top + row - 1, left + column - 1);
            std::string glyph;
            appendUtf8(glyph, cp437ToUnicode(cell.glyph));
            if (!profile.unicode) glyph = std::string(1, cp437ToAscii(cell.glyph));
            const std::string background = shownColour(profile, cell.background, true);
            const std::string foreground = shownColour(profile, cell.foreground, false);
            const bool blank = glyph == " ";
            if (seen.glyph != glyph || seen.background != background || (!blank && seen.foreground != foreground)) {
                return ::testing::AssertionFailure()
                       << "at " << row << "," << column << " the terminal shows \"" << seen.glyph << "\" "
                       << seen.foreground << " on " << seen.background << ", the screen \"" << glyph << "\" "
                       << foreground << " on " << background << "\n"
                       << "row shown: " << shown.rowText(top + row - 1);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorl::test
