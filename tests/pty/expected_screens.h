// The screens the pty tests wait for, built from the golden start-up
// screen, and the wait for the program to have taken the terminal over.
#pragma once

#include <string>
#include <vector>

#include "pty/screen_session.h"
#include "support/golden_screen.h"

namespace quorl::test {

inline std::vector<std::string> startupScreen() { return goldenLines("startup.screen"); }

// The 80x25 screen in the middle of a larger terminal, blank all round.
inline std::vector<std::string> centredStartupScreen(int rows, int columns) {
    const int top = (rows - 25) / 2;
    const int left = (columns - 80) / 2;
    const std::string blankRow(static_cast<std::size_t>(columns), ' ');
    std::vector<std::string> screen(static_cast<std::size_t>(rows), blankRow);
    const std::vector<std::string> startup = startupScreen();
    for (std::size_t i = 0; i < startup.size(); ++i) {
        screen[static_cast<std::size_t>(top) + i] = std::string(static_cast<std::size_t>(left), ' ') + startup[i] +
                                                    std::string(static_cast<std::size_t>(columns - 80 - left), ' ');
    }
    return screen;
}

// Waits until the alternate screen shows `expected`; a failure shows the
// rows that differ. The model marks every cell unknown on entering the
// alternate screen or a resize, so this holds only once every cell of
// `expected` has been drawn since.
inline ::testing::AssertionResult showsScreen(ScreenSession& session, const std::vector<std::string>& expected) {
    const bool shown = session.readUntil(
        [&] { return session.screen().alternate() && session.screen().rows() == expected; });
    if (shown) return ::testing::AssertionSuccess();
    if (!session.screen().alternate()) return ::testing::AssertionFailure() << "not on the alternate screen";
    return sameRows(expected, session.screen().rows());
}

}  // namespace quorl::test
