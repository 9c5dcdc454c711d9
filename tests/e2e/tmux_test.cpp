// The built program in tmux at 80x25: the start-up screen cell by cell,
// keys in the encodings of several terminal families and by name, a start
// at an address given, a larger and a smaller terminal, and the shell given
// back on Esc.
#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/shows_screen.h"
#include "tmux_session.h"

namespace quorl::test {
namespace {

// Colours as the program sends them under TERM=xterm-256color (programCommand).
TerminalProfile pane256() {
    // Only the colour mode is set; the other fields keep the profile's defaults.
    TerminalProfile profile;
    profile.colorMode = ColorMode::Indexed256;
    return profile;
}

// The border round the 80x25 screen, blue.
std::string borderColour() { return shownColour(pane256(), 1, true); }

// Compares the 80x25 cells whose top-left corner is at (top, left) with the golden colours. The
// ASSERT macros return from this helper only, so the calling test carries on after a failure.
void expectGoldenColours(const ScreenModel& screen, int top, int left) {
    const std::vector<std::string> colours = goldenLines("startup_colour.colors");
    // Index 0 is not compared; screen row 1 is read from index 1, which makes 26 lines for 25
    // rows.
    ASSERT_EQ(colours.size(), 26U);
    for (int row = 1; row <= 25; ++row) {
        const std::string& line = colours[static_cast<std::size_t>(row)];
        for (int column = 1; column <= 80; ++column) {
            // Each line holds 80 foreground digits, one separator and 80 background digits, one
            // hexadecimal digit per cell. Column 1 reads offsets 0 and 81, column 80 reads 79 and
            // 160.
            const int fg = std::stoi(line.substr(static_cast<std::size_t>(column - 1), 1), nullptr, 16);
            const int bg = std::stoi(line.substr(static_cast<std::size_t>(80 + column), 1), nullptr, 16);
            const ScreenModel::Cell& cell = screen.at(top + row - 1, left + column - 1);
            ASSERT_EQ(cell.background, shownColour(pane256(), bg, true)) << row << "," << column;
            // A blank cell shows no foreground, so only its background has to match.
            if (cell.glyph != " ") {
                ASSERT_EQ(cell.foreground, shownColour(pane256(), fg, false)) << row << "," << column;
            }
        }
    }
}

// The wait compares glyphs alone; the colours are checked afterwards on a fresh capture.
TEST(Tmux, StartupScreenMatchesTheGoldenScreenInGlyphsAndColours) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); })) << session.text();
    expectGoldenColours(session.capture(), 1, 1);
}

// Keys as raw bytes, in three families of encodings, through tmux and the
// pseudo-terminal to the program, one after another in one session; the
// decoder's own table has every other form.
struct EncodedKey {
    const char* label;
    const char* hex;
    const char* row20;  // columns 24 to 54 afterwards
};

// The rows build on each other, so their order matters: Up takes 0 to 1, PgUp adds 32 to give 33,
// and F1 shows the same 33 in hexadecimal as 21.
const EncodedKey kEncodedKeys[] = {
    {"Up, SS3 form of application mode", "1b 4f 41", " Node Address (Decimal) =   1  "},
    {"PgUp, VT220 tilde form", "1b 5b 35 7e", " Node Address (Decimal) =  33  "},
    {"F1, Linux console form", "1b 5b 5b 41", " Node Address (  Hex  ) = 21   "},
};

TEST(Tmux, KeysInTheEncodingsOfSeveralTerminals) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); }));
    for (const EncodedKey& key : kEncodedKeys) {
        SCOPED_TRACE(key.label);
        session.sendBytes(key.hex);
        const std::string expected = key.row20;
        // Waiting for each result before sending the next key ties a failure to the encoding named
        // in the trace.
        ASSERT_TRUE(session.waitFor([&](const ScreenModel& s) { return row20(s) == expected; }))
            << "row 20: |" << row20(session.capture()) << "|";
    }
    session.sendKeys("Escape");
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).find("exit status 0") == 0; }))
        << session.text();
}

TEST(Tmux, TableKeysByName) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); }));
    // Five Ups and a PageUp make 5 + 32 = 37, which F1 turns into hexadecimal 25.
    session.sendKeys("Up Up Up Up Up PageUp F1");
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (  Hex  ) = 25   "; }))
        << session.text();
    // The switches take 38 columns from 22 on: eight of three cells with gaps of two. Switch n
    // stands for 2 to the power n - 1, so 37 = 1 + 4 + 32.
    const ScreenModel screen = session.capture();
    // 37: switches 1, 3 and 6 down.
    const std::vector<std::string> knobs = paneRows(screen, 11, 2, 22, 38);
    EXPECT_EQ(knobs[0], "║ ║  ║▀║  ║ ║  ║▀║  ║▀║  ║ ║  ║▀║  ║▀║");
    EXPECT_EQ(knobs[1], "║▄║  ║ ║  ║▄║  ║ ║  ║ ║  ║▄║  ║ ║  ║ ║");
    // With the address in hexadecimal, the legend names decimal as the other choice.
    EXPECT_EQ(paneRows(screen, 25, 1, 57, 7)[0], "Decimal");
    // PageUp jumped by 32 before; two presses of Insert bring the jump down to 8.
    session.sendKeys("Insert Insert");
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return paneRows(s, 24, 2, 18, 16)[0] == " PgUp  JUMP +08 "; }));
    session.sendKeys("Home");
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (  Hex  ) = 0    "; }));
}

// Replaces the first occurrence only. Offsets and lengths are in bytes, so glyphs of several bytes
// work as long as both texts cover the same number of cells. A row without the text comes back
// unchanged.
std::string replaced(std::string row, const std::string& from, const std::string& to) {
    const std::size_t at = row.find(from);
    return at == std::string::npos ? row : row.replace(at, from.size(), to);
}

TEST(Tmux, StartsAtTheAddressGiven) {
    TmuxSession session(programCommand("", "C8h"), 80, 25);
    ASSERT_TRUE(session.ok());
    // 200: switches 4, 7 and 8 down; given in hexadecimal, so shown so, and
    // the legend offers the way back to decimal.
    std::vector<std::string> expected = goldenLines("startup.screen");
    ASSERT_EQ(expected.size(), 25U);
    // Indices start at 0, so 10 and 11 are screen rows 11 and 12, the upper and lower halves of
    // the switches. 200 = 128 + 64 + 8 moves switches 8, 7 and 4.
    expected[10] = replaced(expected[10], "║▀║  ║▀║  ║▀║  ║▀║  ║▀║  ║▀║  ║▀║  ║▀║", "║▀║  ║▀║  ║▀║  ║ ║  ║▀║  ║▀║  ║ ║  ║ ║");
    expected[11] = replaced(expected[11], "║ ║  ║ ║  ║ ║  ║ ║  ║ ║  ║ ║  ║ ║  ║ ║", "║ ║  ║ ║  ║ ║  ║▄║  ║ ║  ║ ║  ║▄║  ║▄║");
    // Both texts are 29 cells wide, so the rest of the row stays in place.
    expected[19] = replaced(expected[19], " Node Address (Decimal) =  0 ",  " Node Address (  Hex  ) = C8 ");
    expected[24] = replaced(expected[24], "  Hex  ", "Decimal");
    EXPECT_TRUE(session.waitFor([&](const ScreenModel& s) { return paneRows(s, 1, 25, 1, 80) == expected; }))
        << sameRows(expected, paneRows(session.capture(), 1, 25, 1, 80)).message();

    // Counting goes on from the given address: C8 plus one is C9.
    session.sendKeys("Up");
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (  Hex  ) = C9   "; }))
        << session.text();
    session.sendKeys("Escape");
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).find("exit status 0") == 0; }))
        << session.text();
}

TEST(Tmux, EscGivesTheShellBack) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); }));
    session.sendKeys("x Down Escape");
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return s.rowText(1).find("exit status 0") == 0; }))
        << session.text();
    // This relies on the wait above; before the exit status appears, the program's screen could
    // still be up.
    EXPECT_EQ(session.text().find("Quorl"), std::string::npos) << "the program's screen is gone";
}

TEST(Tmux, LargerTerminalCentresTheScreenInTheBorderColour) {
    TmuxSession session(programCommand(), 100, 30);
    ASSERT_TRUE(session.ok());
    // The spare 20 columns and 5 rows are halved, rounding down, to 10 and 2, so the screen starts
    // at row 3, column 11.
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 3, 11); })) << session.text();
    const ScreenModel screen = session.capture();
    expectGoldenColours(screen, 3, 11);
    // The screen covers rows 3 to 27 and columns 11 to 90. These samples lie on all four sides of
    // it, the last two directly against its left and right edges.
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 100}, {29, 50}, {30, 1}, {10, 10}, {10, 91}}) {
        EXPECT_EQ(screen.at(row, column).background, borderColour()) << row << "," << column;
    }
}

TEST(Tmux, ResizeRepaintsAndASmallTerminalShowsTheSizeNeeded) {
    TmuxSession session(programCommand(), 80, 25);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitFor([](const ScreenModel& s) { return showsStartup(s, 1, 1); }));
    session.sendKeys("Up");
    session.resize(60, 20);
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) {
        std::string all;
        // Joining the rows lets the notice stand anywhere; it must name both the size needed and
        // the present one.
        for (int row = 1; row <= 20; ++row) all += s.rowText(row);
        return all.find("80x25") != std::string::npos && all.find("60x20") != std::string::npos;
    })) << session.text();
    session.sendKeys("Up");  // keys still act while the notice shows
    session.resize(80, 25);
    // The address reaches 2 only if the Up before the shrink and the one during the notice both
    // counted.
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) { return row20(s) == " Node Address (Decimal) =   2  "; }))
        << session.text();
    session.resize(100, 30);
    EXPECT_TRUE(session.waitFor([](const ScreenModel& s) {
        // The readout moves with the centred screen, from row 20, column 24 to row 22, column 34.
        return paneRows(s, 22, 1, 34, 31)[0] == " Node Address (Decimal) =   2  " && s.at(1, 1).background == borderColour();
    })) << session.text();
}

}  // namespace
}  // namespace quorl::test
