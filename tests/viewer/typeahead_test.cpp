// Keys that arrive faster than the program answers them: a paste of keys
// that beep must not keep the user from Esc, a paste of keys that act must
// lose nothing, and a hang-up in the middle of a key ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/typed_keys.h"
#include "support/terminal_run.h"

namespace quorl::test {
namespace {

using std::chrono::milliseconds;

// The viewer runs on an in-memory terminal whose input is scripted on its
// fake clock; run() plays the script to its end.
long bells(const TerminalRun& run) {
    return std::count(run.terminal.output().begin(), run.terminal.output().end(), '\a');
}
milliseconds elapsed(const TerminalRun& run) {
    return std::chrono::duration_cast<milliseconds>(run.terminal.now() - MemoryTerminal::kStart);
}

constexpr milliseconds kTone{110};

TEST(Typeahead, EscAfterAPasteOfUnhandledKeysEndsTheRunSoon) {
    // The first keys fill the tone queue (one sounding, 32 waiting); the next
    // one waits for room, and while it waits only the 15 most recent keys
    // are kept: 14 of the paste and the Esc typed after it. Every one of
    // those tones sounds before the exit, and nothing more.
    const long tonesBeforeTheWait = TextConsole::kMaxQueuedTones + 1;
    const long expectedBells = tonesBeforeTheWait + 1 + (TextConsole::kKeyBufferWhileBusy - 1);
    for (const std::size_t pasted : {std::size_t{150}, std::size_t{10'000}, std::size_t{1} << 20}) {
        SCOPED_TRACE(std::to_string(pasted) + " bytes pasted");
        TerminalRun run(testProfile(Display::Colour));
        run.terminal.addInput(std::string(pasted, 'x'), milliseconds(1));
        run.terminal.addInput("\x1b", milliseconds(10));
        ASSERT_EQ(run.run(), Viewer::Ending::Exited);
        EXPECT_EQ(bells(run), expectedBells);
        EXPECT_LE(elapsed(run), expectedBells * kTone + milliseconds(50));
        EXPECT_LE(run.console.keysWaiting(), TextConsole::kKeyBufferWhileBusy);
    }
}

TEST(Typeahead, WhileABeepWaitsTheMostRecentKeysAreKeptInOrder) {
    TerminalRun run(testProfile(Display::Colour));
    // 33 x's fill the tone queue, the 34th waits for room; the six behind it
    // and the first six Up arrows typed meanwhile are the oldest, and go.
    run.terminal.addInput(std::string(40, 'x'), milliseconds(1));
    run.terminal.addInput(repeated(kUp, 20) + "+", milliseconds(50));
    run.terminal.addInput("\x1b", milliseconds(20'000));
    ASSERT_EQ(run.run(), Viewer::Ending::Exited);
    EXPECT_EQ(run.viewer.nodeAddress, 14);
    EXPECT_EQ(run.viewer.readoutMode, "  Hex  ");
}

TEST(Typeahead, APasteOfHandledKeysLosesNothing) {
    const struct {
        const char* label;
        std::string paste;
        int address;
        const char* readoutMode;
    } rows[] = {
        {"10,001 plus signs", std::string(10'001, '+'), 0, "  Hex  "},
        {"10,000 plus signs", std::string(10'000, '+'), 0, "Decimal"},
        {"10,003 Up arrows", repeated(kUp, 10'003), 10'003 % 256, "Decimal"},
        {"Up arrows and plus signs", repeated("\x1b[A+", 5'001), 5'001 % 256, "  Hex  "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        TerminalRun run(testProfile(Display::Colour));
        run.terminal.addInput(row.paste, milliseconds(1));
        run.terminal.addInput("\x1b", milliseconds(10));
        ASSERT_EQ(run.run(), Viewer::Ending::Exited);
        EXPECT_EQ(run.viewer.nodeAddress, row.address);
        EXPECT_EQ(run.viewer.readoutMode, row.readoutMode);
        EXPECT_EQ(bells(run), 0);
        // Coalesced: the paste costs one frame, not one per key.
        EXPECT_LE(run.terminal.writes(), 4U);
    }
}

TEST(Typeahead, AKeyCutShortByAHangUpDoesNothing) {
    const struct {
        const char* label;
        std::string bytes;
        int address;
    } rows[] = {
        {"Up, then a lone ESC", "\x1b[A\x1b", 1},
        {"an arrow's first two bytes", "\x1b[", 0},
        {"ESC O", "\x1bO", 0},
        {"half a UTF-8 character", "\xe2\x94", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        TerminalRun run(testProfile(Display::Colour));
        run.terminal.addInput(row.bytes, milliseconds(1));
        run.terminal.addHangUp();
        EXPECT_EQ(run.run(), Viewer::Ending::HungUp);
        EXPECT_EQ(run.viewer.nodeAddress, row.address);
        EXPECT_EQ(bells(run), 0);
    }
}

}  // namespace
}  // namespace quorl::test
