/*
 * Draws each address with screenForAddress and reads the text back out of the finished cells, so
 * the sheet follows whatever the screen shows. The first address's screen also supplies the title,
 * and an empty list gives an empty string. Columns count from 1 and both ends of a range are
 * included.
 */
#include "switch_sheet.h"

#include "address_screen.h"
#include "cp437.h"
#include "screen_layout.h"
#include "switch_bits.h"
#include "text_console.h"

namespace quorl {
namespace {

using namespace layout;  // where the sheet takes its picture from on the screen

void appendGlyph(std::string& out, std::uint8_t code, SheetGlyphs glyphs) {
    if (glyphs == SheetGlyphs::Unicode) {
        appendUtf8(out, cp437ToUnicode(code));
    } else {
        out += cp437ToAscii(code);
    }
}

void appendLine(std::string& out, std::string line) {
    // For a line of spaces alone the search gives npos, npos + 1 wraps to 0, and the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
}

std::string screenText(const ScreenBuffer& screen, int row, int left, int right, SheetGlyphs glyphs) {
    std::string text;
    for (int column = left; column <= right; ++column) appendGlyph(text, screen.at(row, column).glyph, glyphs);
    return text;
}

}  // namespace

std::string switchSheet(const std::vector<AddressArgument>& addresses, SheetGlyphs glyphs) {
    std::string out;
    for (const AddressArgument& address : addresses) {
        const ScreenBuffer screen = screenForAddress(address);
        // True for the first address alone, since the title is appended before anything else.
        if (out.empty()) {
            std::string title = screenText(screen, kTitleRow, 1, kScreenColumns, glyphs);
            title.erase(0, title.find_first_not_of(' '));
            appendLine(out, title);
        }
        out += '\n';
        appendLine(out, "Node address " + std::to_string(address.value) + ", hexadecimal " +
                            TextConsole::hexText(address.value));
        for (int row = kPanelTop; row <= kPanelBottom; ++row) {
            appendLine(out, screenText(screen, row, kPanelLeft, kPanelRight, glyphs));
        }
        // Column c of the panel is index c - kPanelLeft here. Each replacement is three characters
        // for three, so the positions of later switches do not shift.
        std::string words(static_cast<std::size_t>(kPanelRight - kPanelLeft + 1), ' ');
        for (int number = 1; number <= kSwitches; ++number) {
            words.replace(static_cast<std::size_t>(bodyColumn(number) - kPanelLeft), 3,
                          switchIsOn(address.value, number) ? " ON" : "OFF");
        }
        appendLine(out, words);
    }
    return out;
}

}  // namespace quorl
