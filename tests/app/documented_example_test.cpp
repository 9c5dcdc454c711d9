// The example of --print in the README and the manual page is what the
// program prints.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cp437.h"
#include "switch_sheet.h"

namespace quorl::test {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(std::string(QUORL_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from the line after `first` up to the line `end`.
std::string between(const std::string& text, const std::string& first, const std::string& end) {
    const std::size_t start = text.find(first + "\n");
    if (start == std::string::npos) return "";
    const std::size_t from = start + first.size() + 1;
    const std::size_t to = text.find("\n" + end + "\n", from);
    return to == std::string::npos ? "" : text.substr(from, to + 1 - from);
}

// Undoes the roff escapes the page writes the example with.
std::string unescapeRoff(const std::string& roff) {
    std::string out;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 3, "\\[u") == 0) {
            const std::size_t close = roff.find(']', i);
            appendUtf8(out, static_cast<char32_t>(std::stoul(roff.substr(i + 3, close - i - 3), nullptr, 16)));
            i = close;
        } else if (roff.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
        } else {
            out += roff[i];
        }
    }
    return out;
}

TEST(DocumentedExample, ReadmeAndManualPageShowWhatThePrintGives) {
    const std::string printed = switchSheet({{200, false}}, SheetGlyphs::Unicode);
    EXPECT_EQ(between(fileText("README.md"), "$ quorl-switches --print 200", "```"), printed);
    EXPECT_EQ(unescapeRoff(between(fileText("man/quorl-switches.1.in"), "$ quorl\\-switches \\-\\-print 200", ".EE")),
              printed);
}

}  // namespace
}  // namespace quorl::test
