// The spelling of each cursor movement and colour change, from a state to a
// state: the shortest bytes, and a length that matches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_encoding.h"

namespace quorl {
namespace {

// Each row gives a start, a target and the expected bytes. It passes when cursorMovement writes
// those bytes and returns their count, and when cursorMovementLength, which gets no string,
// answers the same count. The rows fix the winner where two spellings are equally long as well as
// where one is shorter.
TEST(TerminalEncoding, ShortestCursorMovement) {
    struct Case {
        const char* label;
        CursorState from;
        int row;
        int column;
        std::string bytes;
    };
    // With nothing known the move must be absolute, and a trailing 1 is left out: row 7, column 1
    // is "\x1b[7H". Row 1, column 9 must still write its 1, since the column comes second.
    const CursorState unknown{};
    const auto at = [](int row, int column) { return CursorState{true, row, column, true}; };
    // Column 80 is stored but flagged as not known, so it must not count: going from here to row
    // 5, column 80 still sends "\x1b[80G" instead of nothing.
    const auto rowOnly = [](int row) { return CursorState{true, row, 80, false}; };
    // Ties decide several rows. Four left is four bytes as backspaces or as "\x1b[4D", and the
    // escape is expected; 65 right is five bytes as "\x1b[65C" or "\x1b[70G", and the relative
    // form is expected. From column 95 to 9, "\x1b[9G" is four bytes against five for "\x1b[86D".
    // From 2,3 to 20,60, "\x1b[18B\x1b[57C" takes ten bytes and the absolute form eight. A bare
    // "\n" keeps the column only while the terminal driver's output processing is off.
    const Case cases[] = {
        {"nowhere known: home", unknown, 1, 1, "\x1b[H"},
        {"nowhere known: column 1", unknown, 7, 1, "\x1b[7H"},
        {"nowhere known: row 1", unknown, 1, 9, "\x1b[1;9H"},
        {"nowhere known: both", unknown, 12, 40, "\x1b[12;40H"},
        {"already there", at(5, 5), 5, 5, ""},
        {"one right", at(5, 5), 5, 6, "\x1b[C"},
        {"many right", at(5, 5), 5, 30, "\x1b[25C"},
        {"right, as short by column", at(5, 5), 5, 70, "\x1b[65C"},
        {"far left, the column number shorter", at(5, 95), 5, 9, "\x1b[9G"},
        {"one left", at(5, 10), 5, 9, "\b"},
        {"three left", at(5, 10), 5, 7, "\b\b\b"},
        {"four left", at(5, 10), 5, 6, "\x1b[4D"},
        {"five left", at(5, 10), 5, 5, "\x1b[5D"},
        {"to column 1", at(5, 10), 5, 1, "\r"},
        {"one down", at(5, 10), 6, 10, "\n"},
        {"three down", at(5, 10), 8, 10, "\n\n\n"},
        {"four down", at(5, 10), 9, 10, "\x1b[4B"},
        {"one up", at(5, 10), 4, 10, "\x1b[A"},
        {"down and back to column 1", at(5, 10), 6, 1, "\n\r"},
        {"down and five left", at(5, 10), 6, 5, "\n\x1b[5D"},
        {"far in both: absolute", at(2, 3), 20, 60, "\x1b[20;60H"},
        {"column unknown: column 1 by CR", rowOnly(5), 6, 1, "\n\r"},
        {"column unknown: by number", rowOnly(5), 6, 80, "\n\x1b[80G"},
        {"column unknown: a tie goes to the column number", rowOnly(5), 5, 2, "\x1b[2G"},
        {"column unknown, same column: still set", rowOnly(5), 5, 80, "\x1b[80G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out;
        EXPECT_EQ(cursorMovement(c.from, c.row, c.column, out), c.bytes.size());
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(cursorMovementLength(c.from, c.row, c.column), c.bytes.size());
    }
}

// The painter chooses by the lengths alone, so a length that differs from
// the bytes sent would let a longer way win: held together over every move
// between positions of a large terminal, from a cursor known, known by row
// only, and not known.
TEST(TerminalEncoding, MovementLengthsAreThoseOfTheBytes) {
    // The values crowd around 9 to 10, 99 to 100 and 999 to 1000, where a number grows by a digit,
    // and many lie one to four apart, where repeated single bytes give way to a counted escape.
    // With 23 values and three starts the loops make 839,523 moves.
    const int places[] = {1,  2,  3,  4,   5,   8,   9,   10,  11,  12,  13,  14,
                          50, 98, 99, 100, 101, 102, 103, 104, 999, 1000, 1001};
    for (const int fromRow : places) {
        for (const int fromColumn : places) {
            // The last start carries a row and a column although it is flagged as unknown, so both
            // functions must agree on what to make of them.
            const CursorState starts[] = {{true, fromRow, fromColumn, true},
                                          {true, fromRow, fromColumn, false},
                                          {false, fromRow, fromColumn, true}};
            for (const CursorState& from : starts) {
                for (const int row : places) {
                    for (const int column : places) {
                        std::string out;
                        cursorMovement(from, row, column, out);
                        // ASSERT ends the test at the first mismatch; EXPECT could repeat it
                        // hundreds of thousands of times.
                        ASSERT_EQ(cursorMovementLength(from, row, column), out.size())
                            << fromRow << ',' << fromColumn << " to " << row << ',' << column << ": " << out;
                    }
                }
            }
        }
    }
}

TEST(TerminalEncoding, ColourChanges) {
    struct Case {
        const char* label;
        ColorMode mode;
        PenState from;
        PenState to;
        // False for a blank cell, which shows no foreground, so a change of foreground alone need
        // not be sent.
        bool withForeground;
        std::string bytes;
        // The pen the terminal is left with, which can differ from the one asked for: a blank
        // going from 14 on 1 to 7 on 0 sends just "\x1b[40m" and leaves 14 on 0, and the next
        // change has to start from that.
        PenState after;
    };
    const PenState unknown{};
    const PenState plain{true, true, 0, 0};
    const auto pen = [](std::uint8_t fg, std::uint8_t bg) { return PenState{true, false, fg, bg}; };
    // Colour numbers have blue in bit 0 and red in bit 2, while the escape codes count red first,
    // so background 1 is 44 and background 4 is 41. Foregrounds from 8 up use the 90s, so 14 is
    // 93. From an unknown or plain pen, a 0 goes ahead of the colours in the same sequence.
    const Case cases[] = {
        {"unknown to colours: reset first", ColorMode::Ansi16, unknown, pen(14, 1), true, "\x1b[0;93;44m", pen(14, 1)},
        {"a blank from unknown still sets both", ColorMode::Ansi16, unknown, pen(14, 1), false, "\x1b[0;93;44m",
         pen(14, 1)},
        {"from plain: reset first", ColorMode::Ansi16, plain, pen(7, 0), true, "\x1b[0;37;40m", pen(7, 0)},
        {"background only", ColorMode::Ansi16, pen(14, 1), pen(14, 4), true, "\x1b[41m", pen(14, 4)},
        {"foreground only", ColorMode::Ansi16, pen(14, 1), pen(15, 1), true, "\x1b[97m", pen(15, 1)},
        {"a blank keeps the foreground", ColorMode::Ansi16, pen(14, 1), pen(7, 0), false, "\x1b[40m", pen(14, 0)},
        {"both", ColorMode::Ansi16, pen(14, 1), pen(7, 0), true, "\x1b[37;40m", pen(7, 0)},
        {"nothing to change", ColorMode::Ansi16, pen(14, 1), pen(14, 1), true, "", pen(14, 1)},
        {"to plain", ColorMode::Ansi16, pen(14, 1), plain, false, "\x1b[0m", plain},
        {"plain to plain", ColorMode::Ansi16, plain, plain, false, "", plain},
        {"256 colours", ColorMode::Indexed256, pen(7, 0), pen(14, 1), true, "\x1b[38;5;227;48;5;19m", pen(14, 1)},
        {"24-bit", ColorMode::TrueColor, pen(7, 0), pen(14, 4), true, "\x1b[38;2;255;255;85;48;2;170;0;0m",
         pen(14, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TerminalProfile profile;
        profile.colorMode = c.mode;
        const ColourEncoding colours(profile);
        std::string out;
        const PenState after = colours.change(out, c.from, c.to, c.withForeground);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(after.known, c.after.known);
        EXPECT_EQ(after.plain, c.after.plain);
        EXPECT_EQ(after.foreground, c.after.foreground);
        EXPECT_EQ(after.background, c.after.background);
    }
}

// As for movements: every change between any two pens, in every colour
// mode, is as long as its bytes and leaves the same pen whether spelled or
// only measured.
TEST(TerminalEncoding, ColourChangeLengthsAreThoseOfTheBytes) {
    // The unknown pen, the plain pen and the 256 colour pairs added below make 258 pens.
    std::vector<PenState> pens = {PenState{}, PenState{true, true, 0, 0}};
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
            pens.push_back(PenState{true, false, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)});
        }
    }
    for (const ColorMode mode : {ColorMode::Ansi16, ColorMode::Indexed256, ColorMode::TrueColor}) {
        for (const bool bright : {false, true}) {
            TerminalProfile profile;
            profile.colorMode = mode;
            profile.brightBackgrounds = bright;
            const ColourEncoding colours(profile);
            for (const PenState& from : pens) {
                for (const PenState& to : pens) {
                    // The unknown pen is a possible start but not a target: no sequence leads to
                    // it.
                    if (!to.known) continue;
                    for (const bool withForeground : {false, true}) {
                        std::string out;
                        const ColourEncoding::Change spelled = colours.change(from, to, withForeground, &out);
                        const ColourEncoding::Change measured = colours.change(from, to, withForeground);
                        ASSERT_EQ(spelled.length, out.size()) << out;
                        ASSERT_EQ(measured.length, spelled.length);
                        ASSERT_EQ(measured.after.plain, spelled.after.plain);
                        ASSERT_EQ(measured.after.foreground, spelled.after.foreground);
                        ASSERT_EQ(measured.after.background, spelled.after.background);
                    }
                }
            }
        }
    }
}

TEST(TerminalEncoding, BrightBackgroundsOnlyWhereShown) {
    TerminalProfile profile;
    profile.brightBackgrounds = false;  // the Linux console
    const ColourEncoding dim(profile);
    // Colour 9 is colour 1 plus the bright bit, 8. Without bright backgrounds the bit is dropped
    // and 44 is sent, as for colour 1, while the foreground keeps it as 94.
    EXPECT_EQ(dim.background(9), "44");
    EXPECT_EQ(dim.foreground(9), "94");
    profile.brightBackgrounds = true;
    EXPECT_EQ(ColourEncoding(profile).background(9), "104");
}

}  // namespace
}  // namespace quorl
