// The SVG picture of the screen, read back cell by cell: every cell must be
// covered by exactly one background rectangle, carry its glyph (or nothing
// when blank) in the exact VGA colours, and sit where its labels say. The
// committed pictures in docs/ must equal a fresh render.
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cp437.h"
#include "screen_svg.h"
#include "support/terminal_run.h"

namespace quorl {
namespace {

// The VGA text palette, written out here independently of the renderer.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// One screen cell as the picture shows it. The counts are kept beside the values because a second
// rectangle or text overwrites the first, and only a count of 2 would reveal the overlap; a count
// of 0 reveals a gap.
struct SvgCell {
    std::string text;  // UTF-8, empty when the cell has no text element
    std::string foreground;
    std::string background;
    int backgrounds = 0;  // rectangles covering the cell
    int texts = 0;
};

// The picture as cells, and whatever about it does not hold together.
struct SvgScreen {
    // The fill of the rectangle with class "border"; stays empty if the picture has none.
    std::string border;
    std::vector<SvgCell> cells = std::vector<SvgCell>(kScreenRows * kScreenColumns);
    // Collected while parsing and turned into test failures by expectSameCells, so one parse can
    // report several.
    std::vector<std::string> problems;

    // Rows and columns count from 1: (1, 1) is index 0 and (2, 1) is index kScreenColumns. The
    // index is not checked here, so parseSvg tests positions with insideScreen first.
    SvgCell& at(int row, int column) { return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)]; }

    // The text of `length` cells from (row, column), a blank for a cell without text.
    std::string textAt(int row, int column, int length) {
        std::string out;
        for (int i = 0; i < length; ++i) {
            const std::string& text = at(row, column + i).text;
            out += text.empty() ? " " : text;
        }
        return out;
    }
};

// The name="value" pairs of a tag.
std::map<std::string, std::string> attributes(std::string_view tag) {
    // The hyphen has to count as part of a name, or data-row would be found as "row".
    const auto isNameCharacter = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    std::map<std::string, std::string> found;
    // Finds each =" and walks back over the name before it, so data-row="3" gives "data-row" and
    // "3". An unterminated value ends the scan and keeps the pairs found so far.
    for (std::size_t equals = tag.find("=\""); equals != std::string_view::npos; equals = tag.find("=\"", equals)) {
        std::size_t start = equals;
        while (start > 0 && isNameCharacter(tag[start - 1])) --start;
        const std::size_t close = tag.find('"', equals + 2);
        if (close == std::string_view::npos) break;
        if (start < equals) {
            found[std::string(tag.substr(start, equals - start))] = tag.substr(equals + 2, close - equals - 2);
        }
        // Goes on behind the closing quote, so that nothing inside a value is taken for another
        // attribute.
        equals = close + 1;
    }
    return found;
}

// Where each element named `name` opens ("<name" and then no more of a
// name), and what follows it.
std::vector<std::string_view> openings(std::string_view svg, std::string_view name) {
    // The views run from each "<name" to the end of the picture and own no text, so `svg` must
    // outlive them.
    std::vector<std::string_view> found;
    const std::string open = "<" + std::string(name);
    for (std::size_t at = svg.find(open); at != std::string_view::npos; at = svg.find(open, at + 1)) {
        const std::size_t next = at + open.size();
        // Without this test a search for "text" would also find an element such as "<textPath".
        const bool nameEnds =
            next == svg.size() || !(std::isalnum(static_cast<unsigned char>(svg[next])) || svg[next] == '_');
        if (nameEnds) found.push_back(svg.substr(at));
    }
    return found;
}

// Gives -1 for a missing attribute. Rows, columns and widths in cells start at 1, so insideScreen
// turns that value down. std::stoi throws if the value has no number at its start.
int number(const std::map<std::string, std::string>& attrs, const std::string& name) {
    const auto found = attrs.find(name);
    return found == attrs.end() ? -1 : std::stoi(found->second);
}

// Turns the five named XML entities back into characters, and gives nullopt for a raw '>', a lone
// '&' or any other entity. Each entity is replaced once and its result is not read again, so
// "&amp;lt;" becomes "&lt;" and not "<".
std::optional<std::string> unescape(const std::string& text) {
    static const std::map<std::string, std::string> kEntities = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '>') return std::nullopt;
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string::npos) return std::nullopt;
        const auto entity = kEntities.find(text.substr(i, end - i + 1));
        if (entity == kEntities.end()) return std::nullopt;
        out += entity->second;
        i = end + 1;
    }
    return out;
}

// True if a run of `columns` cells fits on its row. The run includes its first cell, so 3 cells
// from column 5 end in column 7.
bool insideScreen(int row, int column, int columns = 1) {
    return row >= 1 && row <= kScreenRows && column >= 1 && columns >= 1 && column + columns - 1 <= kScreenColumns;
}

// Reads the rectangles first, then the texts, each placed by its data-row and data-col labels, and
// compares the drawn pixel position with those labels. Faults in the picture are noted in
// `problems` and parsing goes on, though a rectangle without a fill makes at() throw.
SvgScreen parseSvg(const std::string& svg) {
    SvgScreen screen;
    const auto problem = [&](const std::string& what, const std::string& element) {
        screen.problems.push_back(what + ": " + element);
    };

    for (const std::string_view opening : openings(svg, "rect")) {
        // An empty element: its tag ends in "/>".
        const std::size_t tagEnd = opening.find('>');
        // A rectangle passed over here leaves its cells uncovered, which the count of backgrounds
        // then shows.
        if (tagEnd == std::string_view::npos || opening[tagEnd - 1] != '/') continue;
        const std::string element(opening.substr(0, tagEnd + 1));
        const auto attrs = attributes(element);
        // The border is taken out before the labels are read, as it belongs to no cell and would
        // otherwise be checked as one.
        if (attrs.count("class") != 0 && attrs.at("class") == "border") {
            screen.border = attrs.at("fill");
            continue;
        }
        const int row = number(attrs, "data-row");
        const int column = number(attrs, "data-col");
        const int columns = number(attrs, "data-cols");
        // Skipping is required here: at() would index outside the vector.
        if (!insideScreen(row, column, columns)) {
            problem("rectangle outside the screen", element);
            continue;
        }
        // Cell (1, 3) must start two cell widths to the right of the border. A mismatch is noted
        // but the cells still count as covered, so that one fault is not reported again as a gap.
        if (number(attrs, "x") != kSvgBorder + (column - 1) * kSvgCellWidth ||
            number(attrs, "y") != kSvgBorder + (row - 1) * kSvgCellHeight ||
            number(attrs, "width") != columns * kSvgCellWidth || number(attrs, "height") != kSvgCellHeight) {
            problem("rectangle drawn elsewhere than its cells", element);
        }
        // One rectangle may cover several neighbouring cells of a row; each gets the fill and a
        // count of its own.
        for (int c = column; c < column + columns; ++c) {
            screen.at(row, c).background = attrs.at("fill");
            ++screen.at(row, c).backgrounds;
        }
    }

    // A raw '<' inside the text would end it early and be caught
    // by the closing tag not following.
    for (const std::string_view opening : openings(svg, "text")) {
        const std::size_t tagEnd = opening.find('>');
        if (tagEnd == std::string_view::npos) continue;
        const std::size_t contentEnd = opening.find('<', tagEnd);
        // An element passed over here leaves its cell without text, so a glyph that should be
        // there is missed by the count of texts.
        if (contentEnd == std::string_view::npos || !opening.substr(contentEnd).starts_with("</text>")) continue;
        const std::string element(opening.substr(0, contentEnd + std::string_view("</text>").size()));
        // Only the opening tag is searched, so that the glyph itself can never be read as an
        // attribute.
        const auto attrs = attributes(opening.substr(0, tagEnd));
        const int row = number(attrs, "data-row");
        const int column = number(attrs, "data-col");
        if (!insideScreen(row, column)) {
            problem("text outside the screen", element);
            continue;
        }
        const int top = kSvgBorder + (row - 1) * kSvgCellHeight;
        const int baseline = number(attrs, "y");
        // The y of a text is its baseline, not its top, so it has no single right value here: it
        // must lie below the top edge of the cell and no lower than its bottom edge.
        if (number(attrs, "x") != kSvgBorder + (column - 1) * kSvgCellWidth || baseline <= top ||
            baseline > top + kSvgCellHeight) {
            problem("text drawn elsewhere than its cell", element);
        }
        const std::optional<std::string> glyph =
            unescape(std::string(opening.substr(tagEnd + 1, contentEnd - tagEnd - 1)));
        if (!glyph) problem("text not escaped for XML", element);
        SvgCell& cell = screen.at(row, column);
        // The question mark fills in for text that could not be unescaped; the problem is already
        // noted.
        cell.text = glyph.value_or("?");
        // A missing fill becomes an empty string, which matches no palette entry, so the
        // comparison fails instead of at() throwing.
        cell.foreground = attrs.count("fill") != 0 ? attrs.at("fill") : "";
        ++cell.texts;
    }
    // Catches angle brackets that the two loops passed over, such as a raw '<' as a glyph, which
    // makes its element look unfinished.
    if (std::count(svg.begin(), svg.end(), '<') !=
        std::count(svg.begin(), svg.end(), '>')) {
        screen.problems.emplace_back("unbalanced angle brackets: a glyph was not escaped");
    }
    return screen;
}

std::string utf8(char32_t character) {
    std::string out;
    appendUtf8(out, character);
    return out;
}

// Every cell of the picture against the buffer it was drawn from.
void expectSameCells(const ScreenBuffer& buffer, SvgScreen& svg) {
    for (const std::string& problem : svg.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(svg.border, kPalette[buffer.border]);
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            SCOPED_TRACE("cell " + std::to_string(row) + "," + std::to_string(column));
            const Cell& expected = buffer.at(row, column);
            SvgCell& cell = svg.at(row, column);
            // A failed ASSERT leaves this function at the first cell covered wrongly, so the cells
            // after it go unchecked, but the calling test carries on.
            ASSERT_EQ(cell.backgrounds, 1);
            EXPECT_EQ(cell.background, kPalette[expected.background]);
            const char32_t glyph = cp437ToUnicode(expected.glyph);
            // Both the space and the non-breaking space draw nothing, so for them the picture must
            // have no text element at all.
            if (glyph == U' ' || glyph == U'\u00A0') {
                EXPECT_EQ(cell.texts, 0) << "a blank cell carries text";
            } else {
                ASSERT_EQ(cell.texts, 1);
                EXPECT_EQ(cell.text, utf8(glyph));
                EXPECT_EQ(cell.foreground, kPalette[expected.foreground]);
            }
        }
    }
}

// Characters in a UTF-8 string: one cell each.
int cellCount(const std::string& text) {
    int cells = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. The arrow "↑" is three
    // bytes, of which only the first counts, so it is one cell.
    for (const char byte : text) cells += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return cells;
}

// The keys tools/CMakeLists.txt types for docs/screen-keys.svg.
const std::string kScreenshotKeys = "\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[5~\x1bOP";

// Comparing with the buffer shows only that the picture matches what was drawn. The landmarks are
// written out by hand, so they also fail if the viewer itself draws the wrong thing.
TEST(ScreenSvg, StartUpScreenReadsBackCellByCell) {
    const ScreenBuffer buffer = screenAfter("");
    SvgScreen svg = parseSvg(screenToSvg(buffer));
    expectSameCells(buffer, svg);
    EXPECT_EQ(svg.border, "#0000AA");

    struct Landmark {
        const char* what;
        int row;
        int column;
        std::string text;
        const char* foreground;
        const char* background;
    };
    const Landmark landmarks[] = {
        {"maker", 2, 26, "Kestrovian Instruments, Ltd.", "#FFFFFF", "#0000AA"},
        {"title", 4, 23, "Quorl Node Address Switch Settings", "#FFFFFF", "#0000AA"},
        {"panel frame", 8, 20, "╔════", "#000000", "#AA0000"},
        {"ON marker", 10, 21, "O", "#AAAAAA", "#AA0000"},
        {"first switch, knob up", 11, 22, "║▀║", "#AAAAAA", "#000000"},
        {"switch numbers", 14, 23, "1    2", "#AAAAAA", "#AA0000"},
        {"readout", 20, 25, "Node Address (Decimal) =  0", "#FFFF55", "#0000AA"},
        {"legend", 24, 1, " ↑ →  SCAN +1", "#FFFF55", "#000000"},
        {"legend, F1 entry", 25, 52, "       Hex", "#FFFF55", "#000000"},
    };
    for (const Landmark& landmark : landmarks) {
        SCOPED_TRACE(landmark.what);
        // The length in cells, not bytes: "╔════" is 15 bytes long but covers 5 cells.
        const int cells = cellCount(landmark.text);
        EXPECT_EQ(svg.textAt(landmark.row, landmark.column, cells), landmark.text);
        for (int c = landmark.column; c < landmark.column + cells; ++c) {
            EXPECT_EQ(svg.at(landmark.row, c).background, landmark.background) << "column " << c;
            // A blank has no text element and so no foreground to compare; its background is still
            // checked.
            if (!svg.at(landmark.row, c).text.empty()) {
                EXPECT_EQ(svg.at(landmark.row, c).foreground, landmark.foreground) << "column " << c;
            }
        }
    }
    // The panel interior is red all the way across.
    for (int column = 21; column <= 60; ++column) EXPECT_EQ(svg.at(9, column).background, "#AA0000");
}

// Cells the viewer never draws: every colour of the palette in front and
// behind, a border that is not blue, markup characters, blanks.
TEST(ScreenSvg, HandMadeCellsReadBackExactly) {
    ScreenBuffer buffer;
    buffer.border = 4;
    for (int colour = 0; colour < 16; ++colour) {
        Cell& cell = buffer.at(1, colour + 1);
        cell.glyph = 'A';
        cell.foreground = static_cast<std::uint8_t>(colour);
        // Backgrounds run 1 to 7 and then 0, twice over, so no letter gets the colour of its own
        // background.
        cell.background = static_cast<std::uint8_t>((colour + 1) % 8);
    }
    // The characters that have a named entity in XML; each must come back as itself after escaping
    // and unescaping.
    const std::string glyphs = "<&>\"'";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        buffer.at(3, 10 + static_cast<int>(i)).glyph = static_cast<std::uint8_t>(glyphs[i]);
    }
    buffer.at(5, 1).glyph = 0;     // draws as a blank
    buffer.at(5, 2).glyph = 255;   // the PC's non-breaking space
    buffer.at(5, 3).glyph = 219;   // a full block is not blank
    buffer.at(5, 80).glyph = 1;    // a glyph below 32, not a control code
    SvgScreen svg = parseSvg(screenToSvg(buffer));
    expectSameCells(buffer, svg);

    EXPECT_EQ(svg.textAt(3, 10, 5), glyphs);
    EXPECT_EQ(svg.at(5, 1).texts + svg.at(5, 2).texts, 0);
    EXPECT_EQ(svg.at(5, 3).text, "█");
    EXPECT_EQ(svg.at(5, 80).text, "☺");
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which the caller
// takes as missing.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenSvg, CommittedPicturesMatchAFreshRender) {
    struct Picture {
        const char* file;
        std::string keys;
    };
    const Picture pictures[] = {{"screen.svg", ""}, {"screen-keys.svg", kScreenshotKeys}};
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.file);
        const std::string committed = fileText(std::string(QUORL_DOCS_DIR) + "/" + picture.file);
        ASSERT_FALSE(committed.empty()) << "docs/" << picture.file << " is missing";
        // Compares inside EXPECT_TRUE, so a mismatch prints the short message below and not two
        // whole pictures. The match must be exact to the byte, so any change in the renderer or
        // the screen calls for new pictures.
        EXPECT_TRUE(committed == screenToSvg(screenAfter(picture.keys)))
            << "docs/" << picture.file << " is out of date: build the `screenshots` target";
    }
}

// The keys are five Ups, a PgUp of 32 and F1: 5 + 32 = 37, which is 2 * 16 + 5 and so reads 25 in
// hexadecimal.
TEST(ScreenSvg, KeysPictureShowsAddress37InHexadecimal) {
    SvgScreen svg = parseSvg(screenToSvg(screenAfter(kScreenshotKeys)));
    const std::string readout = "Node Address (  Hex  ) = 25";
    EXPECT_EQ(svg.textAt(20, 25, cellCount(readout)), readout);
    // 37 is bits 0, 2 and 5: switches 1, 3 and 6 show their knob down.
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("switch " + std::to_string(n));
        const bool down = n == 1 || n == 3 || n == 6;
        // The middle column of each switch: 23 for the first, then every fifth column up to 58 for
        // the eighth.
        const int column = 23 + 5 * (n - 1);
        // A knob fills half a cell in one of two rows: the upper half of row 11 when up, the lower
        // half of row 12 when down. The other row must be blank, so a knob drawn in both places
        // fails.
        EXPECT_EQ(svg.at(11, column).text, down ? "" : "▀");
        EXPECT_EQ(svg.at(12, column).text, down ? "▄" : "");
    }
}

}  // namespace
}  // namespace quorl
