// What reaches the terminal: the whole screen once, then only what changed;
// colours in every mode; the screen centred on a larger terminal and a
// notice on a smaller one. Output is replayed on a model terminal.
#include <gtest/gtest.h>

#include "presenter.h"
#include "support/screen_model.h"

namespace quorl {
namespace {

using test::ScreenModel;

ScreenBuffer pattern() {
    ScreenBuffer screen;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            screen.at(row, column) = Cell{static_cast<std::uint8_t>(' ' + (row * 7 + column) % 90),
                                          static_cast<std::uint8_t>((row + column) % 16),
                                          static_cast<std::uint8_t>(row % 8)};
        }
    }
    screen.border = 1;
    return screen;
}

std::string rowOf(const ScreenBuffer& screen, int row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(screen.at(row, column).glyph);
    return text;
}

TerminalProfile profileWith(ColorMode mode) {
    TerminalProfile profile;
    profile.colorMode = mode;
    profile.monochromeAdapter = mode == ColorMode::Monochrome;
    return profile;
}

TEST(Presenter, FirstFrameShowsEveryCellThenOnlyChangesAreSent) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    ScreenBuffer screen = pattern();
    ScreenModel shown(25, 80);
    shown.feed(presenter.render(screen, {25, 80}));
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(shown.rowText(row), rowOf(screen, row)) << row;
    EXPECT_EQ(presenter.render(screen, {25, 80}), "");

    // Scattered changes, including the last column and neighbouring cells.
    const std::pair<int, int> changes[] = {{1, 1}, {1, 2}, {1, 5}, {3, 80}, {4, 1}, {7, 80}, {8, 79}, {12, 40}, {25, 80}, {25, 1}};
    for (const auto& [row, column] : changes) screen.at(row, column) = Cell{'#', 14, 1};
    const std::string frame = presenter.render(screen, {25, 80});
    shown.feed(frame);
    ASSERT_TRUE(shown.errors().empty()) << shown.errors().front();
    EXPECT_EQ(shown.scrolls(), 0);
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(shown.rowText(row), rowOf(screen, row)) << row;
    EXPECT_LT(frame.size(), 120U);
    for (const auto& [row, column] : changes) {
        EXPECT_EQ(shown.at(row, column).foreground, "16:11");
        EXPECT_EQ(shown.at(row, column).background, "16:4");
    }
}

TEST(Presenter, ABlankNeedsOnlyItsBackground) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    ScreenBuffer screen;
    presenter.render(screen, {25, 80});
    screen.at(5, 5) = Cell{' ', 15, 0};  // same background, other foreground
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
        screen.at(2, 2) = Cell{'x', 14, 4};
        EXPECT_NE(presenter.render(screen, {25, 80}).find(std::string("\x1b[") + c.redBackground + "m"), std::string::npos);
    }
}

TEST(Presenter, MonochromeSendsNoColour) {
    Presenter presenter(profileWith(ColorMode::Monochrome));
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

TEST(Presenter, GlyphsBelow32AreNeverControlBytes) {
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        TerminalProfile profile = profileWith(ColorMode::Ansi16);
        profile.unicode = unicode;
        Presenter presenter(profile);
        ScreenBuffer screen;
        for (int code = 0; code < 256; ++code) {
            screen.at(1 + code / 80, 1 + code % 80) = Cell{static_cast<std::uint8_t>(code), 7, 0};
        }
        const std::string frame = presenter.render(screen, {25, 80});
        ScreenModel shown(25, 80);
        shown.feed(frame);
        EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
        EXPECT_EQ(shown.scrolls(), 0);
        EXPECT_EQ(shown.at(1, 25).glyph, unicode ? "\u2191" : "^");  // code 24
        EXPECT_EQ(shown.at(3, 27).glyph, unicode ? "\u2551" : "|");  // code 186
        EXPECT_EQ(shown.at(3, 42).glyph, unicode ? "\u2554" : "+");  // code 201
        if (!unicode) {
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
        ASSERT_EQ(shown.rowText(row + 2).substr(10, 80), rowOf(screen, row)) << row;
    }
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 50}, {28, 50}, {30, 100}, {15, 10}, {15, 91}}) {
        EXPECT_EQ(shown.at(row, column).glyph, " ");
        EXPECT_EQ(shown.at(row, column).background, "16:4") << "blue border at " << row << "," << column;
    }
    screen.border = 0;
    shown.feed(presenter.render(screen, {30, 100}));
    EXPECT_EQ(shown.at(1, 1).background, "16:0");
    EXPECT_EQ(shown.at(3, 11).background, "16:4") << "the screen's own blue cell stays";
}

TEST(Presenter, SmallerTerminalShowsTheSizeNeededUntilItGrows) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    const ScreenBuffer screen = pattern();
    ScreenModel small(20, 60);
    small.feed(presenter.render(screen, {20, 60}));
    std::string all;
    for (int row = 1; row <= 20; ++row) all += small.rowText(row) + "\n";
    EXPECT_NE(all.find("needs a terminal of 80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("60x20"), std::string::npos) << all;
    EXPECT_EQ(small.at(10, 30).background, "default");

    ScreenModel whole(25, 80);
    whole.feed(presenter.render(screen, {25, 80}));
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(whole.rowText(row), rowOf(screen, row)) << row;
}

TEST(Presenter, InvalidateRepaintsEverything) {
    Presenter presenter(profileWith(ColorMode::Ansi16));
    const ScreenBuffer screen = pattern();
    const std::string first = presenter.render(screen, {25, 80});
    presenter.invalidate();
    const std::string again = presenter.render(screen, {25, 80});
    ScreenModel shown(25, 80);
    shown.feed(again);
    for (int row = 1; row <= 25; ++row) ASSERT_EQ(shown.rowText(row), rowOf(screen, row)) << row;
    EXPECT_EQ(again.size(), first.size());
}

}  // namespace
}  // namespace quorl
