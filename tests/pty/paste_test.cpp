// A paste on a pseudo-terminal arrives in pieces of a few KiB: each piece
// is read as soon as it is in, and the screen is drawn once there is no
// more, not once a piece.
#include <string>

#include <gtest/gtest.h>

#include "pty/expected_screens.h"
#include "pty/terminal_checks.h"

namespace quorl::test {
namespace {

TEST(Paste, ReadInPiecesIsDrawnWhenAllIsIn) {
    ScreenSession session;
    ASSERT_TRUE(showsScreen(session, startupScreen()));
    const long writesBefore = session.counters().writeCalls;
    constexpr int kUps = 12000;  // 36 KB, about nine reads' worth
    std::string paste;
    for (int i = 0; i < kUps; ++i) paste += "\x1b[A";
    session.send(paste);
    ASSERT_TRUE(session.readUntil([&] {
        std::string value = session.screen().rows()[19].substr(48, 6);
        std::erase(value, ' ');
        return value == std::to_string(kUps % 256);
    }));
    // Each frame is one write.
    const long frames = session.counters().writeCalls - writesBefore;
    EXPECT_LE(frames, 4) << "a frame for each piece of the paste";
    expectEscEndsWithTheModes(session, session.modesAtStart());
}

}  // namespace
}  // namespace quorl::test
