// Checks of what the program leaves the terminal in: its modes, the bytes
// that give it back, and how the program ended.
#pragma once

#include <string>
#include <termios.h>

#include <gtest/gtest.h>

#include "pty/screen_session.h"

namespace quorl::test {

// The modes compared field by field (c_iflag, c_oflag, c_cflag, c_lflag and
// every c_cc), naming those that differ.
::testing::AssertionResult sameModes(const termios& expected, const termios& actual);

// The modes the program is meant to set: raw as cfmakeraw sets it, VMIN 1, VTIME 0.
termios rawModesFrom(const termios& cooked);

using pty::describeStatus;

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a program giving the terminal back sends: attributes reset,
// autowrap on, cursor shown, alternate screen left.
inline bool sentRestore(const std::string& output) {
    return contains(output, "\x1b[m") && contains(output, "\x1b[?7h") && contains(output, "\x1b[?25h") &&
           contains(output, "\x1b[?1049l");
}

// Esc ends the program with exit status 0, the terminal back in `modes`
// and off the alternate screen.
void expectEscEndsWithTheModes(ScreenSession& session, const termios& modes);

}  // namespace quorl::test
