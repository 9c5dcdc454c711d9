/*
 * Turns a character screen into lines of text, one list for the glyphs and one for the colours,
 * and compares such a list with the lines of a stored file. The comparison collects every
 * differing line before it fails, so one run shows the whole difference.
 */
#include "golden_screen.h"

#include <fstream>

#include "cp437.h"

namespace quorl::test {

std::vector<std::string> glyphRows(const ScreenBuffer& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string text;
        for (int column = 1; column <= kScreenColumns; ++column) {
            appendUtf8(text, cp437ToUnicode(screen.at(row, column).glyph));
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

std::vector<std::string> colourRows(const ScreenBuffer& screen) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> rows{"border " + std::to_string(screen.border)};
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string foreground;
        std::string background;
        for (int column = 1; column <= kScreenColumns; ++column) {
            // The mask keeps the index inside the 16 digits: colour 14 gives E, and 17 would give
            // 1.
            foreground += kHex[screen.at(row, column).foreground & 15];
            background += kHex[screen.at(row, column).background & 15];
        }
        rows.push_back(foreground + " " + background);
    }
    return rows;
}

std::vector<std::string> goldenLines(const std::string& name) {
    std::ifstream file(std::string(QUORL_GOLDEN_DIR) + "/" + name);
    std::vector<std::string> lines;
    // A file that cannot be opened simply yields no lines.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

::testing::AssertionResult sameRows(const std::vector<std::string>& expected,
                                    const std::vector<std::string>& actual) {
    // Without this test, two empty lists would count as equal.
    if (expected.empty()) return ::testing::AssertionFailure() << "the golden file is missing or empty";
    std::string report;
    const std::size_t rows = std::max(expected.size(), actual.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string want = i < expected.size() ? expected[i] : "<none>";
        const std::string got = i < actual.size() ? actual[i] : "<none>";
        if (want != got) {
            report += "line " + std::to_string(i + 1) + "\n  expected |" + want + "|\n  actual   |" + got + "|\n";
        }
    }
    if (report.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "screens differ:\n" << report;
}

}  // namespace quorl::test
