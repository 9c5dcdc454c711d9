/*
 * Builds the SVG text for one screen buffer by appending to a single string. SVG paints in
 * document order, so the border rectangle covers the whole picture first, the cell backgrounds go
 * over it and the glyphs come last. Both passes walk the cells by 1-based row and column and share
 * the same cell-to-pixel helpers, which keeps glyphs aligned with their backgrounds.
 */
#include "screen_svg.h"

#include <string_view>

#include "cp437.h"
#include "vga_palette.h"

namespace quorl {

namespace {

// Fonts whose box-drawing glyphs are 0.6 em wide and a little taller than
// the line, so that at 15 px neighbouring cells' lines join.
constexpr std::string_view kFontFamily = "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace";
constexpr int kFontSize = 15;
// Where the baseline sits in the 16-pixel cell, as in the VGA font.
constexpr int kBaseline = 12;

// The border counts twice, once for each side: with 80 columns, 80 * 9 + 2 * 16 = 752 pixels.
constexpr int kWidth = kScreenColumns * kSvgCellWidth + 2 * kSvgBorder;
constexpr int kHeight = kScreenRows * kSvgCellHeight + 2 * kSvgBorder;

// Column 1 starts right after the border at x = 16, column 2 at 25.
int cellLeft(int column) { return kSvgBorder + (column - 1) * kSvgCellWidth; }
int cellTop(int row) { return kSvgBorder + (row - 1) * kSvgCellHeight; }

// "#RRGGBB" for each colour of the palette.
const std::array<std::array<char, 8>, 16> kColourNames = [] {
    constexpr char kHex[] = "0123456789ABCDEF";
    // The zero fill leaves the eighth char as the terminator, so colour() can hand out each name
    // as a C string.
    std::array<std::array<char, 8>, 16> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Rgb& rgb = kVgaPalette[i];
        const std::uint8_t parts[3] = {rgb.red, rgb.green, rgb.blue};
        names[i][0] = '#';
        for (std::size_t k = 0; k < 3; ++k) {
            // Part k takes places 1 + 2k and 2 + 2k, high digit first: green (k = 1) fills places
            // 3 and 4.
            names[i][1 + 2 * k] = kHex[parts[k] >> 4];
            names[i][2 + 2 * k] = kHex[parts[k] & 15];
        }
    }
    return names;
}();

// The mask keeps the lookup inside the 16 names: 17 gives entry 1.
const char* colour(std::uint8_t index) { return kColourNames[index & 15u].data(); }

bool isBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// These three are escaped because the glyph becomes element text; quotes matter only inside
// attributes.
void appendEscaped(std::string& out, char32_t glyph) {
    switch (glyph) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        default: appendUtf8(out, glyph); break;
    }
}

void appendBackgrounds(std::string& out, const ScreenBuffer& screen) {
    out += "<g class=\"background\" shape-rendering=\"crispEdges\">\n";
    for (int row = 1; row <= kScreenRows; ++row) {
        int first = 1;
        while (first <= kScreenColumns) {
            const std::uint8_t background = screen.at(row, first).background;
            // Widens the run while the next cell matches. The bound is tested first, so no column
            // past the last is read. A row of one colour becomes one rectangle, 720 wide.
            int last = first;
            while (last < kScreenColumns && screen.at(row, last + 1).background == background) ++last;
            const int columns = last - first + 1;
            out += "<rect data-row=\"" + std::to_string(row) + "\" data-col=\"" + std::to_string(first) +
                   "\" data-cols=\"" + std::to_string(columns) + "\" x=\"" + std::to_string(cellLeft(first)) +
                   "\" y=\"" + std::to_string(cellTop(row)) + "\" width=\"" +
                   std::to_string(columns * kSvgCellWidth) + "\" height=\"" + std::to_string(kSvgCellHeight) +
                   "\" fill=\"" + colour(background) + "\"/>\n";
            first = last + 1;
        }
    }
    out += "</g>\n";
}

void appendGlyphs(std::string& out, const ScreenBuffer& screen) {
    out += "<g class=\"glyphs\">\n";
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = screen.at(row, column);
            const char32_t glyph = cp437ToUnicode(cell.glyph);
            // A blank has nothing to draw, as its background is already painted.
            if (isBlank(glyph)) continue;
            // In SVG, y places the text's baseline, not its top: row 1 gives 16 + 12 = 28.
            out += "<text data-row=\"" + std::to_string(row) + "\" data-col=\"" + std::to_string(column) +
                   "\" x=\"" + std::to_string(cellLeft(column)) + "\" y=\"" +
                   std::to_string(cellTop(row) + kBaseline) + "\" fill=\"" + colour(cell.foreground) + "\">";
            appendEscaped(out, glyph);
            out += "</text>\n";
        }
    }
    out += "</g>\n";
}

}  // namespace

std::string screenToSvg(const ScreenBuffer& screen) {
    const std::string width = std::to_string(kWidth);
    const std::string height = std::to_string(kHeight);
    std::string out;
    // Only spares regrowth; a longer picture still fits.
    out.reserve(64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\" font-family=\"" + std::string(kFontFamily) +
           "\" font-size=\"" + std::to_string(kFontSize) + "\">\n";
    out += "<rect class=\"border\" x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
           colour(screen.border) + "\"/>\n";
    appendBackgrounds(out, screen);
    appendGlyphs(out, screen);
    out += "</svg>\n";
    return out;
}

}  // namespace quorl
