// The sequences that take the terminal over and give it back: whatever
// frame a signal cut short, the restore leaves no sequence half-read, no
// synchronized output begun, and the cursor, autowrap and colours as the
// user had them.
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
    };
    const Case cases[] = {{"xterm", "xterm", nullptr}, {"GNU screen", "screen", "1.pts-0.h"}, {"linux", "linux", nullptr}};
    for (const Case& c : cases) {
        Environment environment;
        environment.term = c.term;
        if (c.sty != nullptr) environment.sty = c.sty;
        const TerminalProfile profile = profileFor(environment);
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
        ASSERT_EQ(frame.rfind("\x1b[?2026h", 0), 0U) << c.label;
        const std::size_t cut = frame.find("\x1b[", frame.size() / 2) + 4;
        for (const std::size_t at : {std::size_t{9}, cut}) {
            SCOPED_TRACE(std::string(c.label) + ", cut at byte " + std::to_string(at));
            ScreenModel shown(25, 80);
            shown.feed(enterSequence(profile) + frame.substr(0, at));
            ASSERT_TRUE(shown.synchronizedOutput());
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

}  // namespace
}  // namespace quorl
