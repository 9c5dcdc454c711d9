// The console's modes for the run and the choice of path, with a console
// that takes virtual-terminal output or refuses it standing in for the real
// one: the choice, what it leaves set, and what tests and wine change.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console_modes.h"

namespace quorl {
namespace {

// A console's output mode: takes any mode, or refuses one with
// virtual-terminal processing as a console before Windows 10 does.
class FakeConsole final : public OutputModeSetter {
public:
    FakeConsole(DWORD mode, bool takesVirtualTerminal) : mode_(mode), takesVirtualTerminal_(takesVirtualTerminal) {}
    bool setOutputMode(DWORD mode) override {
        calls.push_back(mode);
        if (!takesVirtualTerminal_ && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return false;
        mode_ = mode;
        return true;
    }
    [[nodiscard]] DWORD mode() const { return mode_; }
    std::vector<DWORD> calls;

private:
    DWORD mode_;
    bool takesVirtualTerminal_;
};

// The console host's default output mode.
constexpr DWORD kUserOutput = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

TEST(ConsoleModes, ThePathByWhatTheConsoleTakes) {
    struct Case {
        const char* label;
        bool takesVirtualTerminal;
        PathRequest request;
        OutputPath path;
        std::size_t calls;
    };
    const Case cases[] = {
        {"a console that takes the mode", true, {}, OutputPath::VirtualTerminal, 1},
        {"a console that refuses it", false, {}, OutputPath::Classic, 1},
        {"wine, which takes it and garbles it", true, {std::nullopt, true}, OutputPath::Classic, 0},
        {"a test asking for it under wine", true, {OutputPath::VirtualTerminal, true}, OutputPath::VirtualTerminal, 1},
        {"a test asking for it where it is refused", false, {OutputPath::VirtualTerminal, false}, OutputPath::Classic, 1},
        {"a test asking for the cells", true, {OutputPath::Classic, false}, OutputPath::Classic, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeConsole console(kUserOutput, c.takesVirtualTerminal);
        EXPECT_EQ(chooseOutputPath(console, kUserOutput, c.request), c.path);
        EXPECT_EQ(console.calls.size(), c.calls);
        if (c.path == OutputPath::Classic) {
            EXPECT_EQ(console.mode(), kUserOutput) << "the user's mode left as it was";
        } else {
            EXPECT_EQ(console.mode(), virtualTerminalOutputMode(kUserOutput));
        }
    }
}

TEST(ConsoleModes, VirtualTerminalOutputMode) {
    const DWORD mode = virtualTerminalOutputMode(kUserOutput);
    EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0U);
    EXPECT_NE(mode & ENABLE_PROCESSED_OUTPUT, 0U);
    EXPECT_NE(mode & DISABLE_NEWLINE_AUTO_RETURN, 0U) << "a line feed must not return the cursor";
    EXPECT_EQ(mode & ENABLE_WRAP_AT_EOL_OUTPUT, 0U);
}

TEST(ConsoleModes, InputForTheRunHasQuickEditOff) {
    // cmd's own: processed, line, echo, insert, Quick Edit, extended flags,
    // auto position.
    const DWORD mode = inputModeForRun(0x1F7);
    EXPECT_EQ(mode & ENABLE_QUICK_EDIT_MODE, 0U) << "a click would start a selection";
    EXPECT_NE(mode & ENABLE_EXTENDED_FLAGS, 0U) << "without it the console keeps Quick Edit as it was";
    EXPECT_EQ(mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0U);
    EXPECT_NE(mode & ENABLE_WINDOW_INPUT, 0U);
    EXPECT_NE(mode & ENABLE_MOUSE_INPUT, 0U) << "clicks as records";
    EXPECT_EQ(mode & ENABLE_VIRTUAL_TERMINAL_INPUT, 0U) << "keys stay key records, clicks mouse records";
}

// QUORL_SWITCHES_MOUSE=off: no mouse records, and Quick Edit as the user
// has it, so that a click selects text.
TEST(ConsoleModes, InputWithTheMouseLeftToTheConsoleKeepsQuickEdit) {
    EXPECT_EQ(inputModeForRun(0x1F7, false), DWORD{ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE |
                                                   ENABLE_WINDOW_INPUT});
    EXPECT_EQ(inputModeForRun(0x1F7 & ~DWORD{ENABLE_QUICK_EDIT_MODE}, false),
              DWORD{ENABLE_EXTENDED_FLAGS | ENABLE_INSERT_MODE | ENABLE_WINDOW_INPUT});
}

// An earlier program set a mode without the private flags: Quick Edit is
// then in force but not in the mode read, and setting it for the run could
// not be undone by giving back the mode read. The run leaves it alone.
TEST(ConsoleModes, InputForTheRunLeavesUnseenPrivateFlagsAlone) {
    const DWORD mode = inputModeForRun(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    EXPECT_EQ(mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE | ENABLE_AUTO_POSITION), 0U);
    EXPECT_EQ(mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0U);
    EXPECT_NE(mode & ENABLE_WINDOW_INPUT, 0U);
}

TEST(ConsoleModes, RequestedPath) {
    EXPECT_EQ(requestedPath("vt"), OutputPath::VirtualTerminal);
    EXPECT_EQ(requestedPath("classic"), OutputPath::Classic);
    EXPECT_EQ(requestedPath(nullptr), std::nullopt);
    EXPECT_EQ(requestedPath("VT"), std::nullopt);
    EXPECT_EQ(requestedPath(""), std::nullopt);
}

TEST(ConsoleModes, RunningUnderWineIsSeen) { EXPECT_TRUE(runningUnderWine()); }

TEST(ConsoleModes, PcGlyphsFitButOnTheHostWithAnEastAsianCodePage) {
    struct Case {
        UINT codePage;
        bool windowsTerminal;
        bool fit;
    };
    const Case cases[] = {
        {437, false, true},  {850, false, true}, {65001, false, true}, {1252, false, true},
        {932, false, false}, {936, false, false}, {949, false, false}, {950, false, false},
        {932, true, true},   {950, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(pcGlyphsFit(c.codePage, c.windowsTerminal), c.fit) << "Windows Terminal " << c.windowsTerminal;
    }
}

}  // namespace
}  // namespace quorl
