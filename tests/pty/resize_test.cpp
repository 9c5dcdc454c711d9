// Resizing the terminal under the running program: every size is repainted
// whole (the model forgets every cell on a resize), the 80x25 screen
// centred on a larger terminal, a notice on a smaller one.
#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {

// A notice naming the size needed and the size there is, on an otherwise
// blank screen.
::testing::AssertionResult showsSizeNotice(ScreenSession& session, const std::string& size) {
    const auto shown = [&] {
        const auto rows = session.screen().rows();
        const auto has = [&rows](const std::string& text) {
            return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return contains(row, text); });
        };
        return session.screen().fullyPainted() && has("80x25") && has(size);
    };
    if (!session.readUntil(shown)) {
        return ::testing::AssertionFailure() << "no notice of 80x25 and " << size << ":\n"
                                             << ::testing::PrintToString(session.screen().rows());
    }
    for (const std::string& row : session.screen().rows()) {
        const bool notice = contains(row, "80x25") || contains(row, size);
        if (!notice && row.find_first_not_of(' ') != std::string::npos) {
            return ::testing::AssertionFailure() << "stray glyphs beside the notice: |" << row << "|";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Resize, LargerCentresSmallerShowsANoticeAndBackIsWholeAgain) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));

    session.resize(30, 100);
    EXPECT_TRUE(showsScreen(session, centredStartupScreen(30, 100)));

    session.resize(20, 60);
    EXPECT_TRUE(showsSizeNotice(session, "60x20"));

    session.resize(25, 80);
    EXPECT_TRUE(showsScreen(session, startupScreen()));
    EXPECT_TRUE(session.screen().errors().empty()) << session.screen().errors().front();
}

TEST(Resize, BurstOfResizesEndsShowingTheLastSize) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    constexpr std::pair<int, int> kSizes[] = {{26, 81}, {24, 70}, {28, 90}, {31, 101}};
    for (const auto& [rows, columns] : kSizes) session.resize(rows, columns);
    EXPECT_TRUE(showsScreen(session, centredStartupScreen(31, 101)));
}

// A resize that comes while a frame waits for room (output stopped) drops
// that frame for a full repaint, which goes out once output flows, with
// no key to bring it.
TEST(Resize, WhileAFrameWaitsForRoomIsPaintedOnceOutputFlows) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    session.holdOutput(true);
    const long writes = session.counters().writeCalls;
    session.send("x");  // a beep: a frame that changes no cell
    ASSERT_TRUE(session.readUntil([&] { return session.counters().writeCalls > writes; }));
    session.resize(30, 100);
    EXPECT_FALSE(session.nextChange(std::chrono::milliseconds(100)));
    session.holdOutput(false);
    EXPECT_TRUE(showsScreen(session, centredStartupScreen(30, 100)));
}

}  // namespace
}  // namespace quorl::test
