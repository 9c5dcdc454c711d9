// What reaches the terminal: the whole screen once, then only what changed;
// the exact bytes of each way of saving them; colours in every mode; the
// screen centred on a larger terminal, a notice on a smaller one, and
// bounded output whatever size is reported. Output is replayed on a model
// terminal.
#include <gtest/gtest.h>

#include "presenter.h"
#include "support/screen_model.h"
#include "support/shows_screen.h"

namespace quorl {
namespace {

using test::ScreenModel;
using test::showsScreen;

// Builds 80x25 screens, has a Presenter turn them into bytes, feeds those to a ScreenModel and
// compares the model's cells with the screen. The Presenter remembers what it sent last, so the
// order of render() calls matters: the first paints everything, later ones give the difference,
// and invalidate() or a new size brings a full paint again. The model also carries its state from
// one feed to the next, so it must get the frames in the order they were rendered. The helpers
// make a full screen with varied cells, a sparse one from a list of paints, and profiles with
// chosen abilities.
ScreenBuffer pattern() {
    ScreenBuffer screen;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            // The glyphs run from 32 to 121, all printable ASCII, so each is one byte both in the
            // buffer and in the model's text. The foreground changes from cell to cell while the
            // background holds along a row: cell (1, 1) is 32 + 8 = 40, an opening parenthesis, in
            // colour 2 on 1.
            screen.at(row, column) = Cell{static_cast<std::uint8_t>(' ' + (row * 7 + column) % 90),
                                          static_cast<std::uint8_t>((row + column) % 16),
                                          static_cast<std::uint8_t>(row % 8)};
        }
    }
    screen.border = 1;
    return screen;
}

// Bytes are copied as they are, without conversion from code page 437, so the result can be
// compared with the model's rowText() only where the row holds ASCII glyphs.
std::string rowOf(const ScreenBuffer& screen, int row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(screen.at(row, column).glyph);
    return text;
}

// Fields not set here keep the defaults of TerminalProfile. The adapter flag follows the mode, so
// that the two never disagree in these tests.
TerminalProfile profileWith(ColorMode mode) {
    TerminalProfile profile;
    profile.colorMode = mode;
    profile.monochromeAdapter = mode == ColorMode::Monochrome;
    return profile;
}

// The terminals the byte table is written for, by what they may be sent.
enum class Kind {
    Plain,   // no erase, no repeat: GNU screen, an unknown terminal
    Xterm,   // ED, EL, ECH and REP, in colour
    Linux,   // ED, EL and ECH, no REP
    Rxvt,    // ED and EL only
    Mono,    // no colour, with every erase
    Synchronized,  // as Plain, and synchronized output
};

// The abilities build up: Rxvt has eraseInColour alone, Linux adds eraseCharacters, Xterm and Mono
// add repeatCharacter. The first of these is given by exclusion, so a kind added to the enum gets
// it unless it is named there, while the others have to be granted.
TerminalProfile profileOf(Kind kind) {
    TerminalProfile profile = profileWith(kind == Kind::Mono ? ColorMode::Monochrome : ColorMode::Ansi16);
    profile.eraseInColour = kind != Kind::Plain && kind != Kind::Synchronized;
    profile.eraseCharacters = kind == Kind::Xterm || kind == Kind::Linux || kind == Kind::Mono;
    profile.repeatCharacter = kind == Kind::Xterm || kind == Kind::Mono;
    profile.synchronizedOutput = kind == Kind::Synchronized;
    return profile;
}

// Text in code page 437 bytes written from (row, column) on `rows` rows.
struct Paint {
    int row;
    int column;
    std::string text;
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    int rows = 1;
};

// A blank screen, grey on black, with the paints on it.
ScreenBuffer painted(const std::vector<Paint>& paints) {
    // Counts on a new ScreenBuffer being all blanks in 7 on 0; nothing here clears it.
    ScreenBuffer screen;
    // Paints go on in order and a later one covers an earlier one. The row with three "###" needs
    // this: they are laid over 31 red blanks.
    for (const Paint& p : paints) {
        for (int row = p.row; row < p.row + p.rows; ++row) {
            for (std::size_t k = 0; k < p.text.size(); ++k) {
                // One byte of text fills one cell, and nothing wraps, so a paint has to end by
                // column 80: 21 bytes from column 60 end exactly there.
                screen.at(row, p.column + static_cast<int>(k)) =
                    Cell{static_cast<std::uint8_t>(p.text[k]), p.foreground, p.background};
            }
        }
    }
    return screen;
}

std::string times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Because bytes is only the second frame, it depends on the cursor and the pen that painting
// before left behind, not just on the cells that differ.
struct ByteCase {
    const char* label;
    Kind terminal;
    std::vector<Paint> before;  // on the terminal already
    std::vector<Paint> after;   // to be shown
    std::string bytes;          // exactly what goes out
};

// Every choice that saves bytes, pinned: a change that costs a byte fails
// here, and the model terminal shows the bytes are right.
TEST(Presenter, ExactBytesOfEachSaving) {
    const std::string bar = "\xCD";  // a double line, three bytes in UTF-8
    // Moves count from the cell after the last glyph: "a" at column 10 leaves the cursor at 11, so
    // column 30 is 19 to the right. No colours are sent there because the blank first frame
    // already left the pen at grey on black. In the synchronized rows, four lines of 80 glyphs
    // make 3 + 4 * 240 + 3 * 2 = 969 bytes, below 1024, and five make 1211. For the repeated
    // blanks, a blank, REP and one more blank take 7 bytes to reach column 31, where ECH and a
    // move take 10.
    const ByteCase cases[] = {
        {"nothing changed", Kind::Xterm, {{5, 10, "x"}}, {{5, 10, "x"}}, ""},
        {"a cell, its colours set with it", Kind::Plain, {}, {{5, 10, "x", 14, 1}}, "\x1b[5;10H\x1b[93;44mx"},
        {"a blank takes the foreground the next glyph needs", Kind::Plain, {}, {{5, 10, " x", 14, 1}},
         "\x1b[5;10H\x1b[93;44m x"},
        {"and past blanks on the same background", Kind::Plain, {},
         {{5, 10, " ", 7, 1}, {5, 20, " ", 7, 1}, {5, 30, "x", 14, 1}}, "\x1b[5;10H\x1b[93;44m \x1b[9C \x1b[9Cx"},
        {"a blank whose foreground is another is no change", Kind::Plain, {}, {{5, 10, " ", 14, 0}}, ""},
        {"a short gap is rewritten", Kind::Plain, {}, {{5, 10, "a"}, {5, 13, "b"}}, "\x1b[5;10Ha  b"},
        {"a long gap is a move", Kind::Plain, {}, {{5, 10, "a"}, {5, 30, "b"}}, "\x1b[5;10Ha\x1b[19Cb"},
        {"a far column by number", Kind::Plain, {}, {{5, 70, "a"}, {6, 9, "b"}}, "\x1b[5;70Ha\n\x1b[9Gb"},
        {"a move right as short as the column number", Kind::Plain, {}, {{5, 5, "a"}, {5, 70, "b"}, {6, 75, "c"}},
         "\x1b[5;5Ha\x1b[64Cb\n\x1b[4Cc"},
        {"line feeds go down", Kind::Plain, {}, {{5, 10, "a"}, {6, 11, "b"}, {9, 12, "c"}}, "\x1b[5;10Ha\nb\n\n\nc"},
        {"four rows down is a CUD", Kind::Plain, {}, {{5, 10, "a"}, {9, 11, "b"}}, "\x1b[5;10Ha\x1b[4Bb"},
        {"a move up, then a blank written again in place of a move right", Kind::Plain, {}, {{12, 10, "a"}, {13, 8, "b"}},
         "\x1b[13;8Hb\x1b[A a"},
        {"backspaces go left", Kind::Plain, {{12, 9, "z", 4, 0}}, {{12, 9, "z", 4, 0}, {12, 10, "a"}, {13, 8, "b"}},
         "\x1b[12;10H\x1b[37ma\n\b\b\bb"},
        {"five columns left is a CUB", Kind::Plain, {}, {{12, 10, "a"}, {13, 6, "b"}}, "\x1b[12;10Ha\n\x1b[5Db"},
        {"a row painted first where that is shorter", Kind::Plain, {}, {{12, 10, "a"}, {13, 9, "b"}},
         "\x1b[13;9Hb\x1b[Aa"},
        {"the pen held decides which row goes first", Kind::Plain, {{25, 80, "x", 14, 1}},
         {{25, 80, "x", 14, 1}, {3, 3, "y", 7, 0}, {25, 70, "z", 14, 1}}, "\x1b[70Gz\x1b[3;3H\x1b[37;40my"},
        {"a carriage return goes to column 1", Kind::Plain, {}, {{5, 10, "a"}, {6, 1, "b"}}, "\x1b[5;10Ha\n\rb"},
        {"after the last column only the row is known", Kind::Plain, {}, {{5, 80, "a"}, {6, 80, "b"}, {7, 1, "c"}},
         "\x1b[5;80Ha\n\x1b[80Gb\n\rc"},
        {"four rows of double lines go out as they are", Kind::Plain, {}, {{1, 1, times(80, bar), 7, 0, 4}},
         "\x1b[H" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\n\r" +
             times(80, "\u2550")},
        {"a frame of 1024 bytes or more is synchronized", Kind::Synchronized, {}, {{1, 1, times(80, bar), 7, 0, 5}},
         "\x1b[?2026h\x1b[H" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") +
             "\n\r" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\x1b[?2026l"},
        {"but not where the terminal does not know it", Kind::Plain, {}, {{1, 1, times(80, bar), 7, 0, 5}},
         "\x1b[H" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\n\r" + times(80, "\u2550") + "\n\r" +
             times(80, "\u2550") + "\n\r" + times(80, "\u2550")},
        {"REP repeats an ASCII character", Kind::Xterm, {}, {{5, 10, "xxxxxxxxxx"}}, "\x1b[5;10Hx\x1b[9b"},
        {"no REP where the terminal lacks it", Kind::Linux, {}, {{5, 10, "xxxxxxxxxx"}}, "\x1b[5;10Hxxxxxxxxxx"},
        {"no REP of a character that is not ASCII", Kind::Xterm, {}, {{5, 10, times(10, bar)}},
         "\x1b[5;10H" + times(10, "\u2550")},
        {"a run too short to repeat", Kind::Xterm, {}, {{5, 10, "xxxx"}}, "\x1b[5;10Hxxxx"},
        // The cursor is where the earlier frame left it: after its last
        // cell, or in a column not known after the last one.
        {"ECH erases a run of blanks", Kind::Xterm, {{5, 10, times(20, "a")}, {5, 40, "z"}}, {{5, 40, "z"}},
         "\x1b[31D\x1b[20X"},
        {"no erase where the terminal may not erase in colour", Kind::Plain, {{5, 10, times(20, "a")}}, {},
         "\x1b[5;10H" + times(20, " ")},
        {"EL erases to the end of the row", Kind::Xterm, {{5, 10, times(20, "a")}}, {}, "\x1b[20D\x1b[K"},
        {"EL where there is no ECH", Kind::Rxvt, {{5, 60, times(21, "a")}}, {}, "\x1b[60G\x1b[K"},
        {"no ECH where the terminal lacks it", Kind::Rxvt, {{5, 10, times(20, "a")}, {5, 40, "z"}}, {{5, 40, "z"}},
         "\x1b[31D" + times(20, " ")},
        {"repeating blanks moves the cursor on, erasing does not", Kind::Xterm, {{5, 10, times(20, "a")}, {5, 40, "z"}},
         {{5, 31, "b"}, {5, 40, "z"}}, "\x1b[31D \x1b[19b b"},
        {"an erase, then a move on", Kind::Linux, {{5, 10, times(20, "a")}, {5, 40, "z"}}, {{5, 31, "b"}, {5, 40, "z"}},
         "\x1b[31D\x1b[20X\x1b[21Cb"},
        {"the rest of the row erased, then what stays on it painted", Kind::Linux, {{5, 10, times(20, "a")}},
         {{5, 31, "b"}}, "\x1b[20D\x1b[K\x1b[21Cb"},
        {"in monochrome the erase is in the default colours", Kind::Mono, {{5, 60, times(21, "a")}}, {},
         "\x1b[60G\x1b[K"},
        {"a row erased in one colour, the other colours painted over it", Kind::Xterm, {},
         {{5, 10, times(31, " "), 7, 4}, {5, 12, "###", 7, 0}, {5, 17, "###", 7, 0}, {5, 22, "###", 7, 0}},
         "\x1b[5;10H\x1b[41m\x1b[31X  \x1b[40m###\x1b[2C###\x1b[2C###"},
        {"the whole screen erased", Kind::Xterm, {{1, 1, times(80, "#"), 7, 1, 25}}, {}, "\x1b[40m\x1b[2J"},
        {"the whole screen erased, then painted", Kind::Linux, {{1, 1, times(80, "#"), 7, 1, 25}},
         {{12, 30, "Goodbye", 14, 0}}, "\x1b[93;40m\x1b[2J\x1b[12;30HGoodbye"},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new Presenter for each case, so that no cursor, pen or cells carry over from the row
        // before.
        Presenter presenter(profileOf(c.terminal));
        const ScreenBuffer before = painted(c.before);
        const ScreenBuffer after = painted(c.after);
        ScreenModel shown(25, 80);
        // This first paint puts the model and the Presenter in the same state. Its bytes are not
        // compared, but they must be fed, or the relative moves in the second frame would start
        // from the wrong place.
        shown.feed(presenter.render(before, {25, 80}));
        const std::string bytes = presenter.render(after, {25, 80});
        // Not an ASSERT: when the bytes differ, the replay below still runs and tells whether the
        // new bytes show the right screen or a wrong one.
        EXPECT_EQ(bytes, c.bytes);
        // Set after the first frame and before the bytes under test, so that an erase sent to a
        // Plain terminal would be replayed in the default colours and not in those of the pen.
        if (c.terminal == Kind::Plain) shown.eraseInDefaultColours();
        shown.feed(bytes);
        // Moves down are made with line feeds, and a line feed on the bottom row would scroll the
        // whole picture up.
        EXPECT_EQ(shown.scrolls(), 0);
        EXPECT_TRUE(showsScreen(shown, after, profileOf(c.terminal)));
    }
}

TEST(Presenter, FirstFrameShowsEveryCellThenOnlyChangesAreSent) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    ScreenBuffer screen = pattern();
    ScreenModel shown(25, 80);
    shown.feed(presenter.render(screen, {25, 80}));
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(shown.rowText(row), rowOf(screen, row)) << row;
    // Rendering an unchanged screen must give no bytes at all, not even a cursor move, so there is
    // nothing to feed to the model here.
    EXPECT_EQ(presenter.render(screen, {25, 80}), "");

    // Scattered changes, including the last column and neighbouring cells.
    const std::pair<int, int> changes[] = {{1, 1}, {1, 2}, {1, 5}, {3, 80}, {4, 1}, {7, 80}, {8, 79}, {12, 40}, {25, 80}, {25, 1}};
    for (const auto& [row, column] : changes) screen.at(row, column) = Cell{'#', 14, 1};
    const std::string frame = presenter.render(screen, {25, 80});
    shown.feed(frame);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
    EXPECT_EQ(shown.scrolls(), 0);
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(shown.rowText(row), rowOf(screen, row)) << row;
    // Ten cells changed out of 2000. Sending the screen again would take at least a byte for each
    // cell, so the bound catches a full repaint that the comparison of the rows would let through.
    EXPECT_LT(frame.size(), 120U);
    for (const auto& [row, column] : changes) {
        // Screen colours have blue in bit 0 and red in bit 2, terminal colours the other way
        // round. Swapping those bits takes 14 (1110) to 11 (1011) and 1 to 4; 11 goes out as SGR
        // 93 and 4, as a background, as 44.
        EXPECT_EQ(shown.at(row, column).foreground, "16:11");
        EXPECT_EQ(shown.at(row, column).background, "16:4");
    }
}

TEST(Presenter, ABlankNeedsOnlyItsBackground) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    ScreenBuffer screen;
    // Sets the starting point: without this first paint, each render() below would return a whole
    // frame and not a difference.
    presenter.render(screen, {25, 80});
    screen.at(5, 5) = Cell{' ', 15, 0};  // same background, other foreground
    // A blank shows no ink, so a new foreground alone changes nothing that can be seen, and the
    // change is left unsent. The next step changes the background, which does show.
    EXPECT_EQ(presenter.render(screen, {25, 80}), "");
    screen.at(5, 5) = Cell{' ', 15, 2};
    EXPECT_NE(presenter.render(screen, {25, 80}), "");
}

TEST(Presenter, ColoursInEveryMode) {
    struct Case {
        ColorMode mode;
        const char* yellowOnBlue;  // the SGR for 14 on 1
        const char* redBackground;
    };
    // The 256-colour numbers come from the 6x6x6 cube, 16 + 36 * red + 6 * green + blue with
    // levels from 0 to 5. Yellow 255,255,85 is 16 + 180 + 30 + 1 = 227, blue 0,0,170 is 16 + 3 =
    // 19 and red 170,0,0 is 16 + 108 = 124.
    const Case cases[] = {
        {ColorMode::Ansi16, "93;44", "41"},
        {ColorMode::Indexed256, "38;5;227;48;5;19", "48;5;124"},
        {ColorMode::TrueColor, "38;2;255;255;85;48;2;0;0;170", "48;2;170;0;0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Presenter presenter(profileWith(c.mode));
        ScreenBuffer screen;
        presenter.render(screen, {25, 80});
        screen.at(2, 2) = Cell{'x', 14, 1};
        EXPECT_NE(presenter.render(screen, {25, 80}).find(std::string("\x1b[") + c.yellowOnBlue + "m"), std::string::npos);
        // Only the background differs from the cell just sent. As the search runs from the escape
        // to the closing "m", it also requires that the unchanged foreground is not sent a second
        // time.
        screen.at(2, 2) = Cell{'x', 14, 4};
        EXPECT_NE(presenter.render(screen, {25, 80}).find(std::string("\x1b[") + c.redBackground + "m"), std::string::npos);
    }
}

TEST(Presenter, MonochromeSendsNoColour) {
    Presenter presenter(profileWith(ColorMode::Monochrome));
    // The pattern uses all 16 foregrounds and 8 backgrounds, so a colour let through for any of
    // them would show up in the model.
    const std::string frame = presenter.render(pattern(), {25, 80});
    ScreenModel shown(25, 80);
    shown.feed(frame);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(shown.at(row, column).foreground, "default");
            ASSERT_EQ(shown.at(row, column).background, "default");
        }
    }
}

// While the program was stopped someone else set a pen (a shell's printf):
// the repaint after it trusts no pen it has not set, on a monochrome
// display as on any other.
TEST(Presenter, ARepaintSetsThePenItDoesNotKnow) {
    for (const ColorMode mode : {ColorMode::Monochrome, ColorMode::Ansi16}) {
        SCOPED_TRACE(mode == ColorMode::Monochrome ? "monochrome" : "16 colours");
        Presenter presenter(profileWith(mode));
        ScreenModel shown(25, 80);
        shown.feed(presenter.render(pattern(), {25, 80}));
        // A copy of the model as it stood after an undisturbed paint, kept as the reference for
        // the repaint.
        const ScreenModel before = shown;
        // Fed to the model alone, so the Presenter has no way to notice that the background is now
        // red.
        shown.feed("\x1b[41m");
        // Without this call the next render() would find the screen unchanged and return nothing.
        presenter.invalidate();
        shown.feed(presenter.render(pattern(), {25, 80}));
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Backgrounds are enough here, since the foreign sequence sets only the
                // background.
                ASSERT_EQ(shown.at(row, column).background, before.at(row, column).background)
                    << "at " << row << "," << column;
            }
        }
    }
}

TEST(Presenter, GlyphsBelow32AreNeverControlBytes) {
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        TerminalProfile profile = profileWith(ColorMode::Ansi16);
        profile.unicode = unicode;
        Presenter presenter(profile);
        ScreenBuffer screen;
        for (int code = 0; code < 256; ++code) {
            // Lays the codes out 80 to a row from (1, 1), so the last, 255, lands at (4, 16). Code
            // 186 is 2 * 80 + 26, hence row 3, column 27 in the checks below.
            screen.at(1 + code / 80, 1 + code % 80) = Cell{static_cast<std::uint8_t>(code), 7, 0};
        }
        const std::string frame = presenter.render(screen, {25, 80});
        ScreenModel shown(25, 80);
        shown.feed(frame);
        // A code such as 27 or 10 sent as it is would be obeyed as an escape or a line feed and
        // not shown, and would upset the cells after it.
        EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
        EXPECT_EQ(shown.scrolls(), 0);
        EXPECT_EQ(shown.at(1, 25).glyph, unicode ? "\u2191" : "^");  // code 24
        EXPECT_EQ(shown.at(3, 27).glyph, unicode ? "\u2551" : "|");  // code 186
        EXPECT_EQ(shown.at(3, 42).glyph, unicode ? "\u2554" : "+");  // code 201
        if (!unicode) {
            // The cast matters where char is signed: a byte from 0x80 up would be negative there
            // and pass the comparison.
            for (const char byte : frame) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
        }
    }
}

TEST(Presenter, LargerTerminalCentresTheScreenInTheBorderColour) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    ScreenBuffer screen = pattern();
    ScreenModel shown(30, 100);
    shown.feed(presenter.render(screen, {30, 100}));
    ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
    EXPECT_EQ(shown.scrolls(), 0);
    // Rows 3..27 and columns 11..90 hold the screen.
    for (int row = 1; row <= 25; ++row) {
        // substr() counts bytes from 0, so 10 is column 11. That holds because the border to the
        // left is ten one-byte blanks.
        ASSERT_EQ(shown.rowText(row + 2).substr(10, 80), rowOf(screen, row)) << row;
    }
    // Two opposite corners, then the cells that touch the screen above, below, left and right,
    // where a centring off by one would show.
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 50}, {28, 50}, {30, 100}, {15, 10}, {15, 91}}) {
        EXPECT_EQ(shown.at(row, column).glyph, " ");
        EXPECT_EQ(shown.at(row, column).background, "16:4") << "blue border at " << row << "," << column;
    }
    screen.border = 0;
    // Only the border colour has changed, so this checks that the surround is redrawn for that
    // alone. Cell (3, 11) is the screen's (1, 1), whose background 1 is its own and has to
    // survive.
    shown.feed(presenter.render(screen, {30, 100}));
    EXPECT_EQ(shown.at(1, 1).background, "16:0");
    EXPECT_EQ(shown.at(3, 11).background, "16:4") << "the screen's own blue cell stays";
}

TEST(Presenter, SmallerTerminalShowsTheSizeNeededUntilItGrows) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    const ScreenBuffer screen = pattern();
    ScreenModel small(20, 60);
    // TerminalSize takes rows first, while the notice names columns first: {20, 60} is reported as
    // 60x20.
    small.feed(presenter.render(screen, {20, 60}));
    std::string all;
    // The line breaks keep a match from running over from one row into the next.
    for (int row = 1; row <= 20; ++row) all += small.rowText(row) + "\n";
    EXPECT_NE(all.find("needs a terminal of 80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("60x20"), std::string::npos) << all;
    // Row 10, column 30 lies within the first line of the notice, so this is about the colours of
    // the text as well as of the space around it.
    EXPECT_EQ(small.at(10, 30).background, "default");

    ScreenModel whole(25, 80);
    // The same Presenter meets a new size without a call to invalidate(), while the fresh model
    // shows nothing yet. The rows can match only if the change of size alone brings a full paint.
    whole.feed(presenter.render(screen, {25, 80}));
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(whole.rowText(row), rowOf(screen, row)) << row;
}

TEST(Presenter, InvalidateRepaintsEverything) {
    // Plain has to write its blanks and Xterm may erase them, so the two kinds reach a full paint
    // by different ways.
    for (const Kind kind : {Kind::Plain, Kind::Xterm}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Presenter presenter(profileOf(kind));
        const ScreenBuffer screen = pattern();
        const std::string first = presenter.render(screen, {25, 80});
        presenter.invalidate();
        const std::string again = presenter.render(screen, {25, 80});
        // A terminal that lost what it showed: every cell comes from the repaint.
        ScreenModel shown(25, 80);
        shown.feed("\x1b[?1049h");
        shown.feed(again);
        EXPECT_TRUE(shown.fullyPainted());
        EXPECT_TRUE(showsScreen(shown, screen, profileOf(kind)));
        // Equal bytes show that nothing of the first frame, such as the cursor or the pen it ended
        // with, is relied on after invalidate().
        EXPECT_EQ(again, first);
    }
}

// However large a terminal says it is, the output stays bounded and the
// screen shows centred in its border; back at 80x25 all is painted again.
TEST(Presenter, AnySizeATerminalReports) {
    // Rows come first. 46341 squared is 2147488281, just past the largest 32-bit signed int, so a
    // cell count held in one would overflow. 65535 is the most a 16-bit field can hold. The last
    // two are extreme in one direction only.
    const TerminalSize sizes[] = {{46341, 46341}, {10000, 10000}, {65535, 65535}, {65535, 200}, {30, 65535}};
    for (const Kind kind : {Kind::Plain, Kind::Xterm}) {
        for (const TerminalSize size : sizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ": " + std::to_string(size.columns) + "x" +
                         std::to_string(size.rows));
            Presenter presenter(profileOf(kind));
            const ScreenBuffer screen = pattern();
            const std::string frame = presenter.render(screen, size);
            EXPECT_LE(frame.size(), std::size_t{1} << 20);
            // Halving rounds down, so an odd cell is left over below or to the right: 30 rows
            // leave 5 spare, of which 2 go above, and top is 3.
            const int top = (size.rows - 25) / 2 + 1;
            const int left = (size.columns - 80) / 2 + 1;
            // The last argument limits the model to the screen and one border cell on each side,
            // 25 + 2 by 80 + 2. A size added to the list therefore needs at least 27 rows and 82
            // columns, or top - 1 or left - 1 would be 0.
            ScreenModel shown(size.rows, size.columns, {top - 1, left - 1, 27, 82});
            shown.feed("\x1b[?1049h");
            shown.feed(frame);
            EXPECT_TRUE(shown.fullyPainted());
            EXPECT_TRUE(showsScreen(shown, screen, profileOf(kind), top, left));
            for (int column = left - 1; column <= left + 80; ++column) {
                ASSERT_EQ(shown.at(top - 1, column).background, "16:4") << column;
                ASSERT_EQ(shown.at(top + 25, column).background, "16:4") << column;
            }

            ScreenModel whole(25, 80);
            whole.feed("\x1b[?1049h");
            // Again no invalidate(): going from the huge size to 80x25 must be enough to have
            // every cell painted.
            whole.feed(presenter.render(screen, {25, 80}));
            EXPECT_TRUE(whole.fullyPainted());
            EXPECT_TRUE(showsScreen(whole, screen, profileOf(kind)));
        }
    }
    // Too narrow, however tall: the notice, in bounded output.
    Presenter presenter(profileOf(Kind::Plain));
    const std::string frame = presenter.render(pattern(), {65535, 40});
    EXPECT_LE(frame.size(), std::size_t{1} << 20);
    // The notice has two lines, so it starts at row (65535 - 2) / 2 + 1 = 32767, and the model
    // covers just those two rows.
    ScreenModel shown(65535, 40, {32767, 1, 2, 40});
    shown.feed("\x1b[?1049h");
    shown.feed(frame);
    EXPECT_EQ(shown.rowText(32767), "This program needs a terminal of 80x25. ");
    // The text is 21 characters long, which leaves 19 of the 40 columns: 9 blanks before it and
    // the odd one among the 10 after it.
    EXPECT_EQ(shown.rowText(32768), "         This one is 40x65535.          ");
}

}  // namespace
}  // namespace quorl
