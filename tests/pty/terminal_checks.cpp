/*
 * Compares terminal modes field by field and checks that the program ends properly when Esc is
 * sent. The end check waits for the exit before it looks at the modes and the screen, since both
 * still change while the program runs.
 */
#include "pty/terminal_checks.h"

#include <sstream>

namespace quorl::test {

::testing::AssertionResult sameModes(const termios& expected, const termios& actual) {
    std::ostringstream differences;
    const auto compare = [&differences](const char* name, unsigned long want, unsigned long got) {
        // std::hex stays in force on the stream, so both figures come out in hexadecimal; the
        // index in a c_cc name is already text by then.
        if (want != got) differences << "\n  " << name << ": expected 0x" << std::hex << want << ", actual 0x" << got;
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        const std::string name = "c_cc[" + std::to_string(i) + "]";
        compare(name.c_str(), expected.c_cc[i], actual.c_cc[i]);
    }
    if (differences.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal modes differ:" << differences.str();
}

termios rawModesFrom(const termios& cooked) {
    termios raw = cooked;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void expectEscEndsWithTheModes(ScreenSession& session, const termios& modes) {
    session.send("\x1b");
    const auto end = session.waitForEnd();
    // ASSERT leaves this function at once, which keeps the next line from dereferencing an empty
    // optional.
    ASSERT_TRUE(end) << "the program did not end";
    EXPECT_EQ(describeStatus(end->status), "exited 0");
    EXPECT_TRUE(sameModes(modes, session.modes()));
    EXPECT_FALSE(session.screen().alternate());
}

}  // namespace quorl::test
