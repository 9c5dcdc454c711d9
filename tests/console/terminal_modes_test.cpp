// The sequences that take the terminal over and give it back: whatever
// frame a signal cut short, the restore leaves no sequence half-read, no
// synchronized output begun (and ends none it did not begin), and the
// cursor, autowrap, colours, mouse and wheel as the user had them.
#include <gtest/gtest.h>

#include "presenter.h"
#include "support/screen_model.h"
#include "terminal_modes.h"

namespace quorl {
namespace {

using test::ScreenModel;

TEST(TerminalModes, RestoreAfterAFrameCutShort) {
    struct Case {
        const char* label;
        const char* term;
        const char* sty;
        bool synchronized;
    };
    const Case cases[] = {{"xterm", "xterm", nullptr, false},
                          {"kitty", "xterm-kitty", nullptr, true},
                          {"alacritty", "alacritty", nullptr, true},
                          {"GNU screen", "screen", "1.pts-0.h", false},
                          {"linux", "linux", nullptr, false}};
    for (const Case& c : cases) {
        Environment environment;
        environment.term = c.term;
        if (c.sty != nullptr) environment.sty = c.sty;
        const TerminalProfile profile = profileFor(environment);
        {
            SCOPED_TRACE(std::string(c.label) + ", no frame cut short");
            ScreenModel shown(25, 80);
            shown.feed(enterSequence(profile) + restoreSequence(profile));
            EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
        }
        // A first frame large enough to be synchronized, cut in the middle
        // of an escape sequence.
        ScreenBuffer screen;
        for (int row = 1; row <= kScreenRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                screen.at(row, column) = Cell{static_cast<std::uint8_t>('A' + column % 26),
                                              static_cast<std::uint8_t>(column % 16), static_cast<std::uint8_t>(row % 8)};
            }
        }
        const std::string frame = Presenter(profile).render(screen, {25, 80});
        ASSERT_EQ(frame.rfind("\x1b[?2026h", 0) == 0, c.synchronized) << c.label;
        ASSERT_EQ(frame.find("2026") != std::string::npos, c.synchronized) << c.label;
        const std::size_t cut = frame.find("\x1b[", frame.size() / 2) + 4;
        for (const std::size_t at : {std::size_t{9}, cut}) {
            SCOPED_TRACE(std::string(c.label) + ", cut at byte " + std::to_string(at));
            ScreenModel shown(25, 80);
            shown.feed(enterSequence(profile) + frame.substr(0, at));
            ASSERT_EQ(shown.synchronizedOutput(), c.synchronized);
            shown.feed(restoreSequence(profile));
            EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
            EXPECT_FALSE(shown.synchronizedOutput());
            EXPECT_TRUE(shown.cursorVisible());
            EXPECT_FALSE(shown.alternate());
            EXPECT_EQ(shown.foreground(), "default");
            EXPECT_EQ(shown.background(), "default");
        }
    }
}

TEST(TerminalModes, ClicksAskedForOnEntryAndGivenBackOnRestore) {
    const struct {
        const char* label;
        const char* term;
        const char* mouse;
        bool clicks;
        const char* tmux = nullptr;
    } rows[] = {
        {"xterm", "xterm-256color", nullptr, true},
        {"tmux", "tmux-256color", nullptr, true, "/tmp/tmux-0/default,1,0"},
        {"xterm, the user's QUORL_SWITCHES_MOUSE=off", "xterm-256color", "off", false},
        {"the Linux console", "linux", nullptr, false},
        {"GNU screen", "screen", nullptr, false},
        {"a terminal not known", "vt525", nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        Environment environment;
        environment.term = row.term;
        if (row.mouse != nullptr) environment.mouse = row.mouse;
        if (row.tmux != nullptr) environment.tmux = row.tmux;
        const TerminalProfile profile = profileFor(environment);
        ScreenModel shown(25, 80);
        // A program before this one left motion reports on.
        shown.feed("\x1b[?1000h\x1b[?1006h");
        shown.feed(enterSequence(profile));
        EXPECT_EQ(shown.clicksReported(), row.clicks);
        EXPECT_EQ(shown.sgrMouse(), row.clicks) << "clicks in any form but SGR";
        shown.feed(restoreSequence(profile));
        EXPECT_FALSE(shown.clicksReported());
        EXPECT_FALSE(shown.sgrMouse());
        EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
        // Taken over again after a stop: asked for again.
        shown.feed(enterSequence(profile));
        EXPECT_EQ(shown.clicksReported(), row.clicks);
    }
}

// The wheel is turned from arrow keys into nothing where the terminal obeys
// ?1007 (VTE, Konsole and alacritty, by their own variables or name), with
// or without clicks, and given back on restore and taken again after a
// stop; elsewhere the mode is not touched.
TEST(TerminalModes, AlternateScrollOffOnEntryAndBackOnRestore) {
    const struct {
        const char* label;
        const char* term;
        const char* marker;
        const char* mouse;
        bool off;
    } rows[] = {
        {"VTE", "xterm-256color", "VTE_VERSION", nullptr, true},
        {"VTE, clicks left to it", "xterm-256color", "VTE_VERSION", "off", true},
        {"Konsole", "xterm-256color", "KONSOLE_VERSION", nullptr, true},
        {"alacritty", "alacritty", nullptr, nullptr, true},
        {"alacritty, clicks left to it", "alacritty", nullptr, "off", true},
        {"kitty, which logs ?1007 as unsupported", "xterm-kitty", "KITTY_WINDOW_ID", nullptr, false},
        {"st, which knows no ?1007", "st-256color", nullptr, nullptr, false},
        {"mlterm, whose alternate scroll is fixed", "mlterm", "MLTERM", nullptr, false},
        {"xterm's name, no marker", "xterm-256color", nullptr, "off", false},
        {"GNU screen, which passes no ?1007 on", "screen", nullptr, "off", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        Environment environment;
        environment.term = row.term;
        if (row.marker != nullptr) environment.otherTerminalMarkers = {row.marker};
        if (row.mouse != nullptr) environment.mouse = row.mouse;
        if (std::string_view(row.term) == "screen") environment.sty = "1.pts-0.h";
        const TerminalProfile profile = profileFor(environment);
        const std::string enter = enterSequence(profile);
        const std::string restore = restoreSequence(profile);
        EXPECT_EQ(enter.find("1007") != std::string::npos, row.off);
        EXPECT_EQ(restore.find("1007") != std::string::npos, row.off);
        ScreenModel shown(25, 80);
        shown.feed(enter);
        EXPECT_EQ(shown.alternateScroll(), !row.off);
        shown.feed(restore);
        EXPECT_TRUE(shown.alternateScroll());
        shown.feed(enter);
        EXPECT_EQ(shown.alternateScroll(), !row.off) << "taken again after a stop";
        EXPECT_TRUE(shown.errors().empty()) << shown.errors().front();
    }
}

}  // namespace
}  // namespace quorl
