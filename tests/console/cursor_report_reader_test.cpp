// The answer to the glyph-width question as the Windows consoles give it,
// one record per character: held while it may be the answer, dropped when it
// is, handed on as keys where it falls apart.
#include <gtest/gtest.h>

#include <string>

#include "cursor_report_reader.h"
#include "virtual_terminal_screen.h"

namespace quorl {
namespace {

using Verdict = CursorReportReader::Verdict;

// Offers each character; the verdicts as letters: h held, A answer, n not
// the answer, f held afresh.
std::string verdicts(CursorReportReader& reader, const std::u32string& characters) {
    std::string out;
    for (const char32_t c : characters) {
        switch (reader.offer(c)) {
        case Verdict::Held: out += 'h'; break;
        case Verdict::Answer: out += 'A'; break;
        case Verdict::NotAnswer: out += 'n'; break;
        case Verdict::HeldAfresh: out += 'f'; break;
        }
    }
    return out;
}

TEST(CursorReportReader, ReadsTheAnswerAndHandsOnTheRest) {
    struct Case {
        const char* label;
        std::u32string characters;
        const char* verdicts;
        int column;  // 0: no answer
    };
    const Case cases[] = {
        {"one cell wide", U"\x1b[2;2R", "hhhhhA", 2},
        {"two cells wide", U"\x1b[2;3R", "hhhhhA", 3},
        {"a taller window's row", U"\x1b[12;3R", "hhhhhhA", 3},
        {"characters before the answer", U"ab\x1b[2;2R", "nnhhhhhA", 2},
        {"ESC then a letter: not the answer", U"\x1bx", "hn", 0},
        {"cut off by ESC, which starts it again", U"\x1b[2\x1b[2;2R", "hhhfhhhhA", 2},
        {"no row", U"\x1b[;2R", "hhnnn", 0},
        {"no column", U"\x1b[2;R", "hhhhn", 0},
        {"another final", U"\x1b[2;2~", "hhhhhn", 0},
        {"digits beyond any console", U"\x1b[2;123456R", "hhhhhhhhhnn", 0},
        {"one answer counts: the same again is keys", U"\x1b[2;2R\x1b[2;3R", "hhhhhAnnnnnn", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CursorReportReader reader;
        reader.await();
        EXPECT_EQ(verdicts(reader, c.characters), c.verdicts);
        EXPECT_EQ(reader.column().value_or(0), c.column);
        EXPECT_EQ(reader.awaiting(), c.column == 0);
    }
}

// CSI 2 ; column R as a Windows 10 pseudo-console turns it into a key.
TEST(CursorReportReader, F3WithModifiersIsTheAnswerWhileItIsAwaited) {
    struct Case {
        const char* label;
        bool shift, alt, ctrl;
        int column;  // 0: not the answer
    };
    const Case cases[] = {
        {"Shift: column 2", true, false, false, 2},
        {"Alt: column 3", false, true, false, 3},
        {"Shift and Alt: column 4", true, true, false, 4},
        {"Ctrl: column 5", false, false, true, 5},
        {"F3 alone is a key", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CursorReportReader reader;
        reader.await();
        EXPECT_EQ(reader.offerF3(c.shift, c.alt, c.ctrl), c.column != 0);
        EXPECT_EQ(reader.column().value_or(0), c.column);
        EXPECT_EQ(reader.awaiting(), c.column == 0);
    }
    CursorReportReader answered;
    answered.await();
    ASSERT_TRUE(answered.offerF3(true, false, false));
    EXPECT_FALSE(answered.offerF3(true, false, false)) << "one answer counts";
}

TEST(CursorReportReader, NothingIsHeldBeforeTheQuestion) {
    CursorReportReader reader;
    EXPECT_EQ(verdicts(reader, U"\x1b[2;2R"), "nnnnnn");
    EXPECT_FALSE(reader.column());
}

TEST(CursorReportReader, TheAnswersColumnDecidesTheGlyphs) {
    EXPECT_EQ(VirtualTerminalScreen::glyphsFit(2), std::optional<bool>(true));
    EXPECT_EQ(VirtualTerminalScreen::glyphsFit(3), std::optional<bool>(false));
    EXPECT_EQ(VirtualTerminalScreen::glyphsFit(1), std::nullopt);
}

}  // namespace
}  // namespace quorl
