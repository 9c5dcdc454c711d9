// The printed sheet: golden files in UTF-8 and ASCII, the locale judged by
// the program as for its screen, and for every address a picture that
// agrees with its bits and its words, in plain characters only.
#include <sstream>

#include <gtest/gtest.h>

#include "app/program_run.h"
#include "support/golden_screen.h"
#include "switch_sheet.h"

namespace quorl::test {
namespace {

// 200 has bits 3, 6 and 7; 1 only bit 0: the order of the switches shows.
const std::vector<std::string> kGoldenArguments = {"--print", "200", "0-1", "0xFF"};
const std::vector<AddressArgument> kGoldenAddresses = {{200, false}, {0, false}, {1, false}, {255, true}};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
}

TEST(SwitchSheet, MatchesTheGoldenSheets) {
    EXPECT_TRUE(sameRows(goldenLines("sheet_utf8.txt"), lines(switchSheet(kGoldenAddresses, SheetGlyphs::Unicode))));
    EXPECT_TRUE(sameRows(goldenLines("sheet_ascii.txt"), lines(switchSheet(kGoldenAddresses, SheetGlyphs::Ascii))));
}

TEST(SwitchSheet, TheProgramJudgesTheLocaleAsForItsScreen) {
    struct LocaleCase {
        const char* label;
        std::vector<std::string> environment;
        const char* golden;
    };
    const LocaleCase cases[] = {
        {"LC_ALL UTF-8", {"LC_ALL=C.UTF-8"}, "sheet_utf8.txt"},
        {"LANG utf8, no terminal named", {"LANG=de_DE.utf8"}, "sheet_utf8.txt"},
        {"LC_CTYPE before LANG", {"LC_CTYPE=en_GB.UTF-8", "LANG=C"}, "sheet_utf8.txt"},
        {"LC_ALL C before LANG UTF-8", {"LC_ALL=C", "LANG=C.UTF-8", "TERM=xterm"}, "sheet_ascii.txt"},
        {"no locale at all", {"TERM=xterm"}, "sheet_ascii.txt"},
        {"Latin-1", {"LANG=de_DE.ISO-8859-1"}, "sheet_ascii.txt"},
        {"LC_CTYPE a bare code set, as a Mac sends it", {"LC_CTYPE=UTF-8", "TERM=xterm"}, "sheet_utf8.txt"},
        {"LANG a bare code set in small letters", {"LANG=utf8"}, "sheet_utf8.txt"},
        {"UTF-8 with a modifier", {"LANG=en_IE.UTF-8@euro"}, "sheet_utf8.txt"},
        {"a language with no code set", {"LANG=en_US"}, "sheet_ascii.txt"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = runProgram(kGoldenArguments, c.environment);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(sameRows(goldenLines(c.golden), lines(run.standardOutput)));
        EXPECT_EQ(run.terminalOutput, "");
    }
}

// One block of the ASCII sheet: the line naming the address, then the
// panel's eight rows, then the words.
struct Block {
    std::string heading;
    std::vector<std::string> panel;
    std::string words;
};

std::vector<Block> blocks(const std::string& sheet) {
    const std::vector<std::string> all = lines(sheet);
    std::vector<Block> out;
    // The title, a blank line, then blocks of ten lines, a blank line apart.
    for (std::size_t first = 2; first + 10 <= all.size(); first += 11) {
        out.push_back({all[first], {all.begin() + static_cast<long>(first) + 1, all.begin() + static_cast<long>(first) + 9},
                       all[first + 9]});
    }
    return out;
}

TEST(SwitchSheet, EveryAddressShowsItsBitsInPictureAndWords) {
    const std::string sheet = switchSheet(
        [] {
            std::vector<AddressArgument> all;
            for (int value = 0; value < 256; ++value) all.push_back({value, false});
            return all;
        }(),
        SheetGlyphs::Ascii);
    for (const char c : sheet) ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "byte " << int(c);

    const std::vector<Block> found = blocks(sheet);
    ASSERT_EQ(found.size(), 256U);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE("address " + std::to_string(value));
        const Block& block = found[static_cast<std::size_t>(value)];
        const std::string hex = value < 16 ? std::string(1, kHex[value]) : std::string{kHex[value >> 4], kHex[value & 15]};
        EXPECT_EQ(block.heading, "Node address " + std::to_string(value) + ", hexadecimal " + hex);
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE("switch " + std::to_string(n));
            const bool on = ((value >> (n - 1)) & 1) == 0;
            const std::size_t middle = static_cast<std::size_t>(3 + 5 * (n - 1));
            // Panel rows 4 and 5 hold the knob: upper half for ON.
            EXPECT_EQ(block.panel[3].substr(middle - 1, 3), on ? "|#|" : "| |");
            EXPECT_EQ(block.panel[4].substr(middle - 1, 3), on ? "| |" : "|#|");
            EXPECT_EQ(block.panel[6][middle], '0' + n);
            EXPECT_EQ(block.words.substr(middle - 1, 3), on ? " ON" : "OFF");
        }
    }
}

}  // namespace
}  // namespace quorl::test
